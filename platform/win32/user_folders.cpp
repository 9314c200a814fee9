#include "platform/user_folders.h"

#include <direct.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

// The known Pictures folder through the narrow call, in the code page the program's paths use.
std::string PlatformPicturesFolder() {
    char folder[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
        return "";
    }
    return folder;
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

std::string PlatformProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return "";
    }
    std::string program(path, length);
    std::size_t separator = program.find_last_of("\\/");
    return separator == std::string::npos ? "" : program.substr(0, separator);
}
