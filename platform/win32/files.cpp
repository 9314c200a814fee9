#include "platform/files.h"

#include "platform/win32/wide_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

std::string OpenFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return "does not exist";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "cannot be read: permission denied";
    default:
        return "cannot be opened: system error " + std::to_string(error);
    }
}

// Empty for a file on disk, otherwise what the handle leads to instead.
std::string KindOtherThanRegular(HANDLE handle) {
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return "";
    case FILE_TYPE_PIPE:
        return "is a pipe, not a regular file";
    case FILE_TYPE_CHAR:
        return "is a device, not a regular file";
    default:
        return "is not a regular file";
    }
}

// In the words the C library uses for the same failures on POSIX.
std::string CreateFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "Permission denied";
    case ERROR_DISK_FULL:
        return "No space left on device";
    default:
        return "system error " + std::to_string(error);
    }
}

void Explain(std::string* why, const std::string& cause) {
    if (why != nullptr) {
        *why = cause;
    }
}

} // namespace

// A folder is named as such before anything is opened, since opening one fails with the same
// error as a file that may not be read. A pipe or a device (CON, NUL, a named pipe) is opened
// but refused before anything is read from it, so that it cannot block the viewer.
std::FILE* PlatformOpenRegularFile(const char* path, std::string* why) {
    std::wstring widePath = WideOf(path);
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Explain(why, "is a folder, not a file");
        return nullptr;
    }
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Explain(why, OpenFailure(GetLastError()));
        return nullptr;
    }
    std::string otherKind = KindOtherThanRegular(handle);
    if (!otherKind.empty()) {
        Explain(why, otherKind);
        CloseHandle(handle);
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        Explain(why, OpenFailure(GetLastError()));
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) {
        Explain(why, "cannot be opened: out of file streams");
        _close(descriptor);
    }
    return file;
}

// CREATE_NEW fails on any name that exists; FILE_FLAG_OPEN_REPARSE_POINT keeps a link's target
// out of it. A folder at the name fails as access denied, so what is there is asked after.
std::FILE* PlatformCreateNewFile(const char* path, bool* taken, std::string* why) {
    std::wstring widePath = WideOf(path);
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                 GetFileAttributesW(widePath.c_str()) != INVALID_FILE_ATTRIBUTES;
        Explain(why, CreateFailure(error));
        return nullptr;
    }
    *taken = false;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        Explain(why, CreateFailure(GetLastError()));
        CloseHandle(handle);
        DeleteFileW(widePath.c_str());
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        Explain(why, "out of file streams");
        _close(descriptor);
        DeleteFileW(widePath.c_str());
    }
    return file;
}

bool PlatformIsAbsolutePath(const std::string& path) {
    bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string PlatformFolderPart(const std::string& path) {
    std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}
