#include "platform/end_request.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t endSignalled = 0;
bool endSignalTaken = false;
bool (*closeLook)() = nullptr;

void NoteEndingSignal(int) {
    endSignalled = 1;
}

} // namespace

bool PlatformIsEndAsked() {
    return endSignalled != 0 || (closeLook != nullptr && closeLook());
}

void PlatformSetCloseLook(bool (*look)()) {
    closeLook = look;
}

void PlatformWatchEndingSignals() {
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

bool PlatformTakeEndingSignal() {
    if (endSignalled == 0 || endSignalTaken) {
        return false;
    }
    endSignalTaken = true;
    return true;
}
