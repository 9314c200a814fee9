#include "platform/files.h"

#include "platform/win32/system_error_words.h"
#include "platform/win32/wide_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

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
        Explain(why, PosixWordsFor(error));
        return nullptr;
    }
    *taken = false;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        Explain(why, PosixWordsFor(GetLastError()));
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

// The importer's own file operations take its paths as its command line gives them, in the
// ANSI code page.
namespace {

// The C library's errno for the system's error of a file operation.
int ErrnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EPERM;
    default:
        return EIO;
    }
}

bool Succeeded(BOOL done) {
    if (!done) {
        errno = ErrnoFor(GetLastError());
    }
    return done != 0;
}

} // namespace

bool PlatformLinkFile(const char* from, const char* to) {
    return Succeeded(CreateHardLinkA(to, from, nullptr));
}

bool PlatformReplaceFile(const char* from, const char* to) {
    return Succeeded(MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

bool PlatformFileStamp(const char* path, long long* size, long long* seconds, long* nanoseconds) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return false;
    }
    // FILETIME counts 100 ns from 1601, 11644473600 s before 1970.
    constexpr long long kTicksASecond = 10000000;
    constexpr long long kSecondsTo1970 = 11644473600LL;
    long long ticks = (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    *size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    *seconds = ticks / kTicksASecond - kSecondsTo1970;
    *nanoseconds = static_cast<long>(ticks % kTicksASecond) * 100;
    return true;
}

std::FILE* PlatformOpenBytesAsFile(const std::string& bytes) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vel", 0, path) == 0) {
        return nullptr;
    }
    HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "w+b");
    if (file == nullptr) {
        _close(descriptor);
        return nullptr;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
