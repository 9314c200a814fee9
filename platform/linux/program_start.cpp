/*
 * Starts other programs with their arguments passed unchanged, either in place of this process or
 * as a child whose output and errors come back through two pipes. For a child,
 * PlatformStartProgram makes the record, PlatformReadProgram is called until it returns false, and
 * PlatformEndProgram frees the record, whether or not the child has ended. A field of the record
 * turns to -1 once its pipe is closed or its process waited for, which tells later calls what is
 * left to do.
 */
#include "platform/program_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void PlatformBecomeProgram(const std::string& folder, const std::vector<std::string>& arguments,
                           std::string* why) {
    // The folder changes first, so a relative path with a slash in `arguments[0]` is looked up
    // from `folder`; it stays changed if execvp fails.
    if (chdir(folder.c_str()) != 0) {
        *why = std::string("cannot be started: its folder cannot be entered (") +
               std::strerror(errno) + ")";
        return;
    }
    std::vector<char*> vector;
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    // Both the exec and spawn calls find the end of the argument list by this null pointer.
    vector.push_back(nullptr);
    execvp(vector[0], vector.data());
    *why = std::string("cannot be started (") + std::strerror(errno) + ")";
}

bool PlatformIsErrorOutputSeen() {
    return isatty(STDERR_FILENO) == 1;
}

struct PlatformProgram {
    pid_t process = -1;
    // The reading ends of the output's and the errors' pipes; -1 once each has ended.
    int output = -1;
    int errors = -1;
};

namespace {

// Reads what waits in `pipe` into `text`; the pipe is closed and set to -1 at its end.
void ReadPipe(int* pipe, std::string* text) {
    char buffer[4096];
    for (;;) {
        ssize_t count = read(*pipe, buffer, sizeof buffer);
        if (count > 0) {
            text->append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && (errno == EINTR)) {
            continue;
        }
        // EAGAIN only means that nothing waits now, so the pipe stays open for the next call; a
        // count of 0 or another error ends it.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(*pipe);
            *pipe = -1;
        }
        return;
    }
}

// An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

PlatformProgram* PlatformStartProgram(const std::vector<std::string>& arguments, std::string* why) {
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        *why = std::string("cannot be started (") + std::strerror(errno) + ")";
        return nullptr;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        *why = std::string("cannot be started (") + std::strerror(errno) + ")";
        close(output[0]);
        close(output[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::vector<char*> vector;
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    pid_t process = -1;
    int started = posix_spawn(&process, vector[0], &actions, nullptr, vector.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a writing end, reading would never reach the end of the pipe, even
    // after the child had gone.
    close(output[1]);
    close(errors[1]);
    // posix_spawn returns its error number, so the message is made from `started` and not from
    // errno.
    if (started != 0) {
        *why = std::string("cannot be started (") + std::strerror(started) + ")";
        close(output[0]);
        close(errors[0]);
        return nullptr;
    }
    // ReadPipe reads until nothing is left, which would block on a quiet child without this.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    return new PlatformProgram{process, output[0], errors[0]};
}

bool PlatformReadProgram(PlatformProgram* program, int waitMs, std::string* output,
                         std::string* errors, int* exitCode) {
    // poll passes over a negative descriptor, so a pipe that has ended can stay in the array.
    pollfd pipes[2] = {{program->output, POLLIN, 0}, {program->errors, POLLIN, 0}};
    if (program->output >= 0 || program->errors >= 0) {
        poll(pipes, 2, waitMs);
        if (program->output >= 0) {
            ReadPipe(&program->output, output);
        }
        if (program->errors >= 0) {
            ReadPipe(&program->errors, errors);
        }
        if (program->output >= 0 || program->errors >= 0) {
            return true;
        }
    }
    // Both pipes have ended: the program has ended, or is about to.
    int status = 0;
    while (waitpid(program->process, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may reuse the number after the wait, so PlatformEndProgram must not signal it.
    program->process = -1;
    *exitCode = ExitCodeOf(status);
    return false;
}

void PlatformEndProgram(PlatformProgram* program) {
    if (program->process > 0) {
        kill(program->process, SIGTERM);
        int status = 0;
        while (waitpid(program->process, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (int pipe : {program->output, program->errors}) {
        if (pipe >= 0) {
            close(pipe);
        }
    }
    delete program;
}
