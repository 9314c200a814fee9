#include "platform/user_folders.h"

#include <direct.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

namespace {

// The wide text of the system's answer in the narrow code page the program's paths use.
std::string Narrow(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return "";
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size) - 1);
    return narrow;
}

} // namespace

std::string PlatformPicturesFolder() {
    wchar_t* folder = nullptr;
    std::string pictures;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &folder) == S_OK) {
        pictures = Narrow(folder);
    }
    CoTaskMemFree(folder);
    return pictures;
}

std::string PlatformHomeFolder() {
    const char* home = std::getenv("USERPROFILE");
    return home == nullptr ? "" : home;
}

std::string PlatformWorkingFolder() {
    char buffer[MAX_PATH];
    return _getcwd(buffer, sizeof buffer) == nullptr ? "" : buffer;
}

bool PlatformIsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PlatformCanMakeFilesIn(const std::string& path) {
    if (!PlatformIsFolder(path)) {
        return false;
    }
    std::string probe = path + "\\.veltra-write-probe-" + std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool PlatformPathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
