#include "platform/message_box.h"

#include "platform/sdl/sdl_video.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// SDL shows the box from a child process that it forks, and waits for that child whatever
// signal comes. However the viewer ends, SIGKILL included, the box's process ends with it:
// forked while a box opens, the child asks the system to kill it when the viewer dies.
// Signals that the viewer can catch also end and reap the box's process before the viewer
// ends as the signal would have it.

// The viewer's process id while a box opens, 0 otherwise; read in the forked child.
pid_t boxParent = 0;

void EndWithTheParent() {
    if (boxParent == 0) {
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The viewer may have died before the child asked.
    if (getppid() != boxParent) {
        _exit(1);
    }
}

// The list of the showing thread's children is named before the box opens, so that the
// handler needs nothing but calls that are safe in a signal handler.
char boxChildrenPath[64];

// Kills and reaps every child that the list names: the box's process.
void EndBoxProcess() {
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
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }
}

// SIGTERM and SIGINT end the viewer at once with exit code 0, as they do while it draws; every
// other signal ends it as the signal's own action does (a core dump included), now that its
// handler has run.
void EndWithTheBox(int signal) {
    EndBoxProcess();
    if (signal == SIGTERM || signal == SIGINT) {
        _exit(0);
    }
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// Whether the signal's own action ends the process and a handler can take it. The faults that
// the program's own code would raise (SIGSEGV, SIGBUS, SIGFPE, SIGILL) keep their handlers,
// the sanitizers' in a test build; the system still ends the box's process after them.
bool EndsTheViewer(int signal) {
    switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
        return false;
    default:
        return true;
    }
}

// The ending signals' handlers while one box is open; the previous ones come back after it. A
// signal that the viewer was started with ignored stays ignored.
class BoxSignals {
public:
    BoxSignals() {
        static const bool registered = pthread_atfork(nullptr, nullptr, EndWithTheParent) == 0;
        (void)registered;
        boxParent = getpid();
        std::snprintf(boxChildrenPath, sizeof boxChildrenPath, "/proc/self/task/%ld/children",
                      static_cast<long>(syscall(SYS_gettid)));
        struct sigaction action {};
        action.sa_handler = EndWithTheBox;
        sigemptyset(&action.sa_mask);
        for (int signal = 1; signal < kSignals; ++signal) {
            installed[signal] =
                EndsTheViewer(signal) && sigaction(signal, nullptr, &previous[signal]) == 0 &&
                previous[signal].sa_handler != SIG_IGN && sigaction(signal, &action, nullptr) == 0;
        }
    }
    ~BoxSignals() {
        for (int signal = 1; signal < kSignals; ++signal) {
            if (installed[signal]) {
                sigaction(signal, &previous[signal], nullptr);
            }
        }
        boxParent = 0;
    }
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

private:
    static constexpr int kSignals = _NSIG;
    struct sigaction previous[kSignals];
    bool installed[kSignals] = {};
};

} // namespace

// With a parent SDL makes the box a transient of the window, which the window manager keeps
// above it.
bool PlatformShowErrorBox(const char* text, PlatformWindow* owner) {
    BoxSignals signals;
    SDL_Window* parent = owner != nullptr ? owner->window : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, parent) == 0;
}
