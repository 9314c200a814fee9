#include "tests/e2e/private_display.h"

#include "tests/support/process_group.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Long enough for Xvfb and openbox to start on a machine whose every core is busy.
constexpr int kStartTimeoutMs = 30000;

using Clock = std::chrono::steady_clock;

// In the child between fork and exec: standard output and error go nowhere, `keep` (when not
// -1) becomes descriptor 3.
[[noreturn]] void Run(const char* const* argv, int keep) {
    int nowhere = open("/dev/null", O_RDWR);
    dup2(nowhere, STDIN_FILENO);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    if (keep == 3) {
        fcntl(keep, F_SETFD, 0);
    } else if (keep != -1) {
        dup2(keep, 3);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
}

// The display number that Xvfb writes to the pipe once it accepts connections; -1 when it has
// not within the start timeout.
int ReadDisplayNumber(int pipe) {
    std::string text;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready{pipe, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char chunk[32];
            ssize_t got = read(pipe, chunk, sizeof chunk);
            if (got <= 0) {
                return -1;
            }
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
}

// Whether a window manager has announced itself on the display's root window.
bool ManagerIsRunning() {
    return RunShell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").output.find("window id") !=
           std::string::npos;
}

class PrivateDisplay : public ::testing::Environment {
public:
    // A display that is installed but does not start is the run's failure, not a reason to
    // skip: the tests would otherwise pass without having run.
    void SetUp() override {
        why = Start();
        if (why && startFailed) {
            ADD_FAILURE() << *why;
        }
    }
    void TearDown() override { End(); }

    std::optional<std::string> why = "no X display: the test program has not started yet";

private:
    std::optional<std::string> Start() {
        const char* shared = std::getenv("VELTRA_TEST_DISPLAY");
        return shared != nullptr && std::string(shared) == "shared" ? CheckShared() : StartOwn();
    }

    static std::optional<std::string> CheckShared() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') {
            return "no X display: DISPLAY is not set (scripts/with_display.sh, which ./test.sh "
                   "uses, starts a virtual one)";
        }
        if (RunShell("xdpyinfo >/dev/null 2>&1").exitCode != 0) {
            return std::string("no X display: DISPLAY=") + display + " does not answer";
        }
        return std::nullopt;
    }

    std::optional<std::string> StartOwn() {
        for (const char* program : {"Xvfb", "openbox", "xprop"}) {
            if (RunShell(std::string("command -v ") + program + " >/dev/null").exitCode != 0) {
                return std::string("no X display: ") + program +
                       " is not installed (scripts/install_packages.sh test installs it)";
            }
        }
        // A second try, should the first server or manager have failed on a loaded machine.
        std::optional<std::string> problem;
        for (int attempt = 0; attempt < 2; ++attempt) {
            problem = StartServerAndManager();
            if (!problem) {
                return std::nullopt;
            }
            End();
        }
        startFailed = true;
        return problem;
    }

    std::optional<std::string> StartServerAndManager() {
        int number = StartServer();
        if (number < 0) {
            return std::string("no X display: Xvfb did not start within 30 s");
        }
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        const char* const openbox[] = {"openbox", nullptr};
        manager = ForkInOwnGroup();
        if (manager == 0) {
            Run(openbox, -1);
        }
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        while (!ManagerIsRunning()) {
            if (Clock::now() > deadline) {
                return std::string("no X display: openbox did not start within 30 s on ") +
                       std::getenv("DISPLAY");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    void End() {
        EndProcessGroup(manager);
        EndProcessGroup(server);
        manager = -1;
        server = -1;
    }

    int StartServer() {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0) {
            return -1;
        }
        const char* const xvfb[] = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                    "1024x768x24", "-nolisten",  "tcp", nullptr};
        server = ForkInOwnGroup();
        if (server == 0) {
            Run(xvfb, pipe[1]);
        }
        close(pipe[1]);
        int number = server > 0 ? ReadDisplayNumber(pipe[0]) : -1;
        close(pipe[0]);
        return number;
    }

    pid_t server = -1;
    pid_t manager = -1;
    bool startFailed = false;
};

PrivateDisplay* const theDisplay =
    static_cast<PrivateDisplay*>(::testing::AddGlobalTestEnvironment(new PrivateDisplay));

} // namespace

std::optional<std::string> WhyNoPrivateDisplay() {
    return theDisplay->why;
}
