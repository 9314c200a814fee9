#include "tests/support/process_group.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How the child ended, leaving it unreaped so that its group's id stays its own until
// EndProcessGroup; nothing while it runs.
std::optional<ProgramEnd> HasEnded(pid_t child) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != child) {
        return std::nullopt;
    }
    if (info.si_code == CLD_EXITED) {
        return ProgramEnd{info.si_status, 0};
    }
    return ProgramEnd{128 + info.si_status, info.si_status};
}

// Appends what the pipe holds; false once every writer has closed it.
bool ReadAvailable(int pipe, std::string& output) {
    char chunk[4096];
    ssize_t read = 0;
    while ((read = ::read(pipe, chunk, sizeof chunk)) > 0) {
        output.append(chunk, static_cast<std::size_t>(read));
    }
    return read != 0;
}

} // namespace

pid_t ForkInOwnGroup() {
    // Orphans of the test's programs come to the test rather than to the system's first
    // process, which may never reap them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t test = getpid();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died before the death signal was asked for.
        if (getppid() != test) {
            _exit(127);
        }
    } else if (child > 0) {
        // Also here, so that the group exists before the test can signal it.
        setpgid(child, child);
    }
    return child;
}

std::optional<ProgramEnd> WaitForEnd(pid_t leader, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<ProgramEnd> end = HasEnded(leader);
    while (!end && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        end = HasEnded(leader);
    }
    return end;
}

void EndProcessGroup(pid_t leader) {
    // kill(0) and kill(-1) would reach the test's own group or every process it may signal.
    if (leader <= 1) {
        return;
    }
    kill(-leader, SIGKILL);
    while (waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A process whose parent has died was handed to the test before that parent could be
    // reaped, so once the leader is reaped every orphan of the group is the test's child.
    while (waitpid(-leader, nullptr, 0) > 0 || errno == EINTR) {
    }
}

CommandResult RunShell(const std::string& command, int timeoutMs) {
    CommandResult result{-1, ""};
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t shell = ForkInOwnGroup();
    if (shell == 0) {
        dup2(pipe[1], STDOUT_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe[1]);
    if (shell < 0) {
        close(pipe[0]);
        return result;
    }
    fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    // Read until the shell has ended: a program it left behind may hold the pipe open.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<ProgramEnd> end;
    bool open = true;
    while (!end && Clock::now() < deadline) {
        pollfd ready{pipe[0], POLLIN, 0};
        poll(&ready, open ? 1 : 0, 20);
        open = open && ReadAvailable(pipe[0], result.output);
        end = HasEnded(shell);
    }
    ReadAvailable(pipe[0], result.output);
    close(pipe[0]);
    EndProcessGroup(shell);
    result.exitCode = end ? end->exitCode : -1;
    return result;
}

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
