#include "platform/messages.h"

#include "platform/backend.h"
#include "platform/window_classes.h"

namespace {

// The posted quit request, which stays pending once posted so that no frame follows it.
struct QuitRequest {
    bool pending = false;
    int exitCode = 0;
};

QuitRequest quitRequest;

} // namespace

// A quit request is delivered once no other message waits, and then on every later look.
bool PlatformPeekMessage(WindowMessage* message) {
    if (BackendTakeMessage(message)) {
        return true;
    }
    if (quitRequest.pending) {
        *message = WindowMessage{nullptr, MessageKind::Quit, 0, 0, quitRequest.exitCode};
        return true;
    }
    return false;
}

void PlatformWaitForMessage(std::uint32_t milliseconds) {
    if (!quitRequest.pending) {
        BackendWaitForMessage(milliseconds);
    }
}

int PlatformDispatchMessage(const WindowMessage& message) {
    BackendNoteDispatch(message);
    if (message.window == nullptr) {
        return 0;
    }
    WindowProcedure procedure = PlatformProcedureOfClass(BackendClassNameOf(message.window));
    return procedure == nullptr ? 0 : procedure(message.window, message);
}

void PlatformPostQuitRequest(int exitCode) {
    BackendNoteQuitRequest(exitCode);
    quitRequest = QuitRequest{true, exitCode};
}

void PlatformForgetQuitRequest() {
    quitRequest = QuitRequest{};
}
