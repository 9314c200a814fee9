#include "platform/end_request.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t endSignalled = 0;
bool endSignalTaken = false;
bool (*closeLook)() = nullptr;

// Posted by the first ending signal; the deadline's thread waits on it.
sem_t deadlineStarted;
// Set once the program has finished its own ending and is in exit(), whose later handlers (the
// sanitizer's leak check in the tests among them) take the time they need.
std::atomic<bool> programEnded{false};

bool deadlineReady = false;

void NoteEndingSignal(int) {
    if (endSignalled == 0) {
        endSignalled = 1;
        sem_post(&deadlineStarted);
    }
}

void NoteProgramEnded() {
    programEnded.store(true);
}

void SleepThroughSignals(long milliseconds) {
    timespec left{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

// Past the deadline the process ends with the status a signal's end has, without the rest of
// its own ending: the system frees its memory and the X server its window. What keeps it that
// long is Mesa's software renderer, which finishes the drawing it was given before its context
// can go: seconds after a frame of millions of triangles.
void* EndByTheDeadline(void*) {
    while (sem_wait(&deadlineStarted) != 0) {
    }
    SleepThroughSignals(kEndDeadlineMs);
    if (!programEnded.load()) {
        _exit(0);
    }
    return nullptr;
}

void StartTheDeadline() {
    if (sem_init(&deadlineStarted, 0, 0) != 0) {
        return;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The ending signals are the main thread's to take, where the frame looks for them.
    sigset_t ending;
    sigset_t previous;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, EndByTheDeadline, nullptr) == 0) {
        std::atexit(NoteProgramEnded);
        deadlineReady = true;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

bool PlatformIsEndAsked() {
    return endSignalled != 0 || (closeLook != nullptr && closeLook());
}

void PlatformSetCloseLook(bool (*look)()) {
    closeLook = look;
}

void PlatformWatchEndingSignals() {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    StartTheDeadline();
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = NoteEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

void PlatformStartEndDeadline() {
    static bool started = false;
    if (deadlineReady && !started && endSignalled == 0) {
        started = true;
        sem_post(&deadlineStarted);
    }
}

bool PlatformTakeEndingSignal() {
    if (endSignalled == 0 || endSignalTaken) {
        return false;
    }
    endSignalTaken = true;
    return true;
}
