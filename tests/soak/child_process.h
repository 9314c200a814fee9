#pragma once

#include <sys/types.h>

#include <string>

// The viewer seen from the outside: found among this test's child processes, its memory use
// read from /proc.

// The id of a running child of this process that runs the program at `path`, or -1.
pid_t FindChildRunning(const std::string& path);

// The resident set size of process `pid` in KiB (VmRSS in /proc/PID/status), or -1 when it
// cannot be read.
long ResidentKiB(pid_t pid);
