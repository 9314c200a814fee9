#include "platform/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The signals that end the viewer while a box is open.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// SDL shows the box from a child process that it forks, and waits for that child whatever
// signal comes. The list of the showing thread's children is named before the box opens, so
// that the handler needs nothing but calls that are safe in a signal handler.
char boxChildrenPath[64];

// Kills every child that the list names: the box's process.
void KillBoxProcess() {
    int file = open(boxChildrenPath, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    char text[256];
    ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    pid_t pid = 0;
    for (ssize_t at = 0; at < length; ++at) {
        if (text[at] >= '0' && text[at] <= '9') {
            pid = pid * 10 + (text[at] - '0');
        } else if (pid > 0) {
            kill(pid, SIGKILL);
            pid = 0;
        }
    }
}

// SIGTERM and SIGINT end the viewer at once with exit code 0, as they do while it draws; a
// hang-up ends it as the signal would. Either way the box goes with it.
void EndWithTheBox(int signal) {
    KillBoxProcess();
    if (signal == SIGHUP) {
        std::signal(SIGHUP, SIG_DFL);
        raise(SIGHUP);
    }
    _exit(0);
}

// The ending signals' handlers while one box is open; the previous ones come back after it.
class BoxSignals {
public:
    BoxSignals() {
        std::snprintf(boxChildrenPath, sizeof boxChildrenPath, "/proc/self/task/%ld/children",
                      static_cast<long>(syscall(SYS_gettid)));
        struct sigaction action {};
        action.sa_handler = EndWithTheBox;
        sigemptyset(&action.sa_mask);
        for (int index = 0; index < kEndingSignalCount; ++index) {
            sigaction(kEndingSignals[index], &action, &previous[index]);
        }
    }
    ~BoxSignals() {
        for (int index = 0; index < kEndingSignalCount; ++index) {
            sigaction(kEndingSignals[index], &previous[index], nullptr);
        }
    }
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

private:
    struct sigaction previous[kEndingSignalCount];
};

} // namespace

void PlatformShowErrorBox(const char* text) {
    BoxSignals signals;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr) != 0) {
        std::fprintf(stderr, "Error: %s\n", text);
    }
}
