#pragma once

#include <string>

// A lock a process holds on a file while it works, so that other processes can tell whether it
// still runs: the system lets the lock go when the process ends, however it ends (a kill
// included), and a process that reuses the process id of one that died does not hold it: flock
// on Linux, LockFileEx on Windows.

enum class FileLockResult {
    // This process holds the lock now; `handle` lets it go.
    Taken,
    // Another process holds it.
    HeldElsewhere,
    // The file cannot be made or locked (a file system without locks): nothing is known.
    Failed,
};

// Takes the exclusive lock on the file at `path`, making the file when missing. With `wait`,
// waits while another process holds it. The lock taken is always on the file the path names
// when the call returns: a file removed or replaced meanwhile is locked anew.
FileLockResult PlatformTakeFileLock(const std::string& path, bool wait, int* handle);

// Removes the file at `path`, then lets its lock go: a process that then takes the lock by the
// path makes a new file.
void PlatformDropFileLock(int handle, const std::string& path);
