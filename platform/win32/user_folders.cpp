/*
 * Asks Windows for the user's folders and the program's own, and tests what a path names, with
 * text going in and out as UTF-8. The folder lookups return an empty string when the system gives
 * no answer, so a caller has to check for that.
 */
#include "platform/user_folders.h"

#include "platform/win32/wide_text.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

std::string PlatformPicturesFolder() {
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
        return "";
    }
    return Utf8Of(folder);
}

std::string PlatformHomeFolder() {
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    return home == nullptr ? "" : Utf8Of(home);
}

std::string PlatformUserCacheFolder() {
    const wchar_t* cache = _wgetenv(L"XDG_CACHE_HOME");
    // A variable that is set but empty counts as unset.
    if (cache != nullptr && cache[0] != L'\0') {
        return Utf8Of(cache);
    }
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) !=
        S_OK) {
        return "";
    }
    return Utf8Of(folder);
}

// A path longer than MAX_PATH is cut short by the call and reported as such; the buffer then
// grows until it holds the whole path.
std::string PlatformProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        // The length leaves out the terminating null, so a whole path is always shorter than the
        // buffer. A result of 260 in 260 characters was cut, and the next try has 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? "" : Utf8Of(path.substr(0, separator));
}

bool PlatformIsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without this comparison a missing path would
    // pass as a folder.
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PlatformExists(const std::string& path) {
    return !path.empty() && GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
