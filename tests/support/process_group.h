#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Every program a test starts runs in a process group of its own, which the test ends as a
// whole when it is done with it or fails: whatever the program started in turn (the process
// that shows a box, the viewer that a launcher or a script starts) goes with it. The test
// process takes in the orphans of its programs (it is a child subreaper), so that each of them
// is reaped, and the system ends a program when the test process dies, so that a test killed
// by its runner's timeout leaves nothing running behind it.

// Forks as fork() does: 0 in the child, which now leads a process group of its own that the
// system kills when the test process ends; the child's id in the test; -1 on failure.
pid_t ForkInOwnGroup();

// How a program ended: the exit code it gave, or the signal that ended it, with 128 and the
// signal's number as its exit code, as a shell reports it.
struct ProgramEnd {
    int exitCode;
    int signal; // 0 for a program that exited
};

// Waits up to `timeoutMs` for the group's leader to end; nothing while it still runs. The ended
// leader stays unreaped, so that its group keeps its id until EndProcessGroup ends it.
std::optional<ProgramEnd> WaitForEnd(pid_t leader, int timeoutMs);

// Kills every process of the group that `leader` leads and reaps the leader and every orphan of
// the group that came to the test. The leader may already have ended, unreaped.
void EndProcessGroup(pid_t leader);

// The standard output of a shell command and its exit code (128 and the signal's number for a
// command ended by a signal, -1 for one that could not start or did not end in time). The
// command runs in a process group of its own, which is ended as soon as the shell has: nothing
// it started outlives it. Standard error is the test's own.
struct CommandResult {
    int exitCode;
    std::string output;
};
constexpr int kCommandTimeoutMs = 180000;
CommandResult RunShell(const std::string& command, int timeoutMs = kCommandTimeoutMs);

// `word` as one word of the command that RunShell gives the shell: in single quotes, a single
// quote in it written as '\''.
std::string Quoted(const std::string& word);
