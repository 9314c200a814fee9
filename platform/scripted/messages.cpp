#include "platform/messages.h"

#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_state.h"
#include "platform/window_classes.h"

namespace {

const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Close:
        return "Close";
    case MessageKind::Size:
        return "Size";
    case MessageKind::Paint:
        return "Paint";
    case MessageKind::Quit:
        return "Quit";
    case MessageKind::KeyPress:
        return "KeyPress";
    case MessageKind::Wheel:
        return "Wheel";
    }
    return "?";
}

} // namespace

bool PeekPlatformMessage(WindowMessage* message) {
    auto& waiting = Script().waitingMessages;
    if (!waiting.empty()) {
        *message = waiting.front();
        waiting.pop_front();
        if (message->window == nullptr) {
            message->window = LastOpenedWindow();
        }
        if (message->kind == MessageKind::Size && message->window != nullptr) {
            message->window->clientWidth = message->width;
            message->window->clientHeight = message->height;
        }
        return true;
    }
    if (QuitPending()) {
        *message = WindowMessage{nullptr, MessageKind::Quit, 0, 0, PendingExitCode()};
        return true;
    }
    return false;
}

int DispatchPlatformMessage(const WindowMessage& message) {
    Script().events.push_back(std::string("dispatch ") + KindName(message.kind));
    if (message.window == nullptr) {
        return 0;
    }
    WindowProcedure procedure = ProcedureOfClass(message.window->request.className);
    return procedure == nullptr ? 0 : procedure(message.window, message);
}

void PostQuitRequest(int exitCode) {
    Script().quitRequests.push_back(exitCode);
    QuitPending() = true;
    PendingExitCode() = exitCode;
}
