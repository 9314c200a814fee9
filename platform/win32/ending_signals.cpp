#include "platform/ending_signals.h"

#include <windows.h>

#include <mutex>

namespace {

bool (*endingAction)() = nullptr;
bool lettingGo = false;
bool caught = false;
// Taken by every hold and by the console's handler, so that the handler waits for the holds.
std::recursive_mutex holdsLock;

// The system calls this on a thread of its own. The process ends as the console's own handler
// would end it, at once, without running the program's exit code beside its other threads.
BOOL WINAPI EndAfterAction(DWORD) {
    std::lock_guard<std::recursive_mutex> held(holdsLock);
    if (lettingGo || (endingAction != nullptr && !endingAction())) {
        return TRUE;
    }
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

} // namespace

void PlatformCatchEndingSignals(bool (*onEnd)()) {
    std::lock_guard<std::recursive_mutex> held(holdsLock);
    endingAction = onEnd;
    lettingGo = false;
    if (!caught) {
        caught = SetConsoleCtrlHandler(EndAfterAction, TRUE) != 0;
    }
}

void PlatformLetEndingSignalsGo() {
    std::lock_guard<std::recursive_mutex> held(holdsLock);
    lettingGo = true;
}

void PlatformRestoreEndingSignals() {
    std::lock_guard<std::recursive_mutex> held(holdsLock);
    if (caught) {
        SetConsoleCtrlHandler(EndAfterAction, FALSE);
        caught = false;
    }
    endingAction = nullptr;
    lettingGo = false;
}

HeldEndingSignals::HeldEndingSignals() {
    holdsLock.lock();
}

HeldEndingSignals::~HeldEndingSignals() {
    holdsLock.unlock();
}
