#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether `descriptor` is the file the path names now (not one removed or replaced since).
bool IsStillAt(int descriptor, const std::string& path) {
    struct stat locked {};
    struct stat named {};
    return fstat(descriptor, &locked) == 0 && stat(path.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

} // namespace

FileLockResult PlatformTakeFileLock(const std::string& path, bool wait, int* handle) {
    for (;;) {
        int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (descriptor < 0) {
            return FileLockResult::Failed;
        }
        int locked;
        do {
            locked = flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            bool held = errno == EWOULDBLOCK;
            close(descriptor);
            return held ? FileLockResult::HeldElsewhere : FileLockResult::Failed;
        }
        if (IsStillAt(descriptor, path)) {
            *handle = descriptor;
            return FileLockResult::Taken;
        }
        // The holder before us removed the file as it let the lock go.
        close(descriptor);
    }
}

void PlatformDropFileLock(int handle, const std::string& path) {
    unlink(path.c_str());
    close(handle);
}
