#include "platform/file_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The lock file is opened without FILE_SHARE_DELETE, so that no other process can remove or
// replace it while this one has it open: the file locked is the one the path names until the
// lock is let go. The handle lives on as a C run-time descriptor, the int the callers keep.
FileLockResult PlatformTakeFileLock(const std::string& path, bool wait, int* handle) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? FileLockResult::HeldElsewhere
                                                         : FileLockResult::Failed;
    }
    OVERLAPPED start{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(file, flags, 0, 1, 0, &start)) {
        bool held = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return held ? FileLockResult::HeldElsewhere : FileLockResult::Failed;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR);
    if (descriptor < 0) {
        CloseHandle(file);
        return FileLockResult::Failed;
    }
    *handle = descriptor;
    return FileLockResult::Taken;
}

// Closing lets the lock go; the removal after it fails harmlessly where another process has
// opened the file meanwhile, which then holds it.
void PlatformDropFileLock(int handle, const std::string& path) {
    _close(handle);
    DeleteFileA(path.c_str());
}
