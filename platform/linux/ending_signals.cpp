/*
 * Switches the ending signals between the caller's action, a handler that does nothing and the
 * actions saved beforehand. PlatformCatchEndingSignals fills previousActions and takenOver, which
 * tell the later calls what to change, so it has to come first. Each switch runs under a
 * HeldEndingSignals, so that this thread takes no ending signal while the handlers are half
 * changed.
 */
#include "platform/ending_signals.h"

#include <pthread.h>
#include <signal.h>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

bool (*endingAction)() = nullptr;
struct sigaction previousActions[kSignalCount];
bool takenOver[kSignalCount];

// The holds of this thread, and the mask it had before the first.
thread_local int holds = 0;
thread_local sigset_t maskBeforeHolds;

// Ends the program with the signal's own status after `endingAction`: the default action,
// delivered as soon as the handler returns (the signal is blocked until then).
extern "C" void EndAfterAction(int signal) {
    // With no action set, the signal ends the program just as when the action returns true.
    if (endingAction != nullptr && !endingAction()) {
        return;
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

extern "C" void LetSignalGo(int) {}

void SetTakenOverActions(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (takenOver[i]) {
            sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
}

} // namespace

void PlatformCatchEndingSignals(bool (*onEnd)()) {
    HeldEndingSignals held;
    endingAction = onEnd;
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        // A signal found ignored stays false here, so the later switches pass it over too.
        takenOver[i] = previousActions[i].sa_handler != SIG_IGN;
    }
    SetTakenOverActions(EndAfterAction);
}

void PlatformLetEndingSignalsGo() {
    HeldEndingSignals held;
    SetTakenOverActions(LetSignalGo);
}

void PlatformRestoreEndingSignals() {
    HeldEndingSignals held;
    for (int i = 0; i < kSignalCount; ++i) {
        if (takenOver[i]) {
            sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        }
        // Once cleared, a repeated restore changes no handler.
        takenOver[i] = false;
    }
    endingAction = nullptr;
}

HeldEndingSignals::HeldEndingSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) {
        sigaddset(&held, signal);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    // Only the outermost hold saves the mask: an inner one sees the signals already blocked, and
    // restoring its mask would leave them so. With two nested holds the count goes 1, 2, 1, 0, and
    // the mask returns at 0.
    if (holds++ == 0) {
        maskBeforeHolds = previous;
    }
}

HeldEndingSignals::~HeldEndingSignals() {
    if (--holds == 0) {
        pthread_sigmask(SIG_SETMASK, &maskBeforeHolds, nullptr);
    }
}
