#include "platform/backend.h"
#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_window.h"

#include <string>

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
    case MessageKind::Clicked:
        return "Clicked";
    }
    return "?";
}

} // namespace

// A message without a window goes to the window opened last; a size message resizes its window.
bool BackendTakeMessage(WindowMessage* message) {
    auto& waiting = Script().waitingMessages;
    if (waiting.empty()) {
        return false;
    }
    *message = waiting.front();
    waiting.pop_front();
    if (message->window == nullptr) {
        // Chosen when the message is taken, not when it was queued, so a window opened in between
        // receives it. With no window open it stays null, and PlatformDispatchMessage then notes
        // the message and returns 0.
        message->window = LastOpenedWindow();
    }
    if (message->kind == MessageKind::Size && message->window != nullptr) {
        message->window->clientWidth = message->width;
        message->window->clientHeight = message->height;
    }
    return true;
}

// A wait lets the scripted clock run on by its whole length, as if no message came sooner.
void BackendWaitForMessage(std::uint32_t milliseconds) {
    PlatformScript& script = Script();
    script.waits++;
    script.events.push_back("wait " + std::to_string(milliseconds));
    script.clock += milliseconds;
    if (script.waits == script.restoredAtWait) {
        script.minimised = false;
    }
}

// Scripted windows need no class of the system's.
void BackendRegisterWindowClass(const char*) {}

void BackendUnregisterWindowClass(const char*) {}

const char* BackendClassNameOf(const PlatformWindow* window) {
    return window->request.className;
}

void BackendNoteDispatch(const WindowMessage& message) {
    std::string event = std::string("dispatch ") + KindName(message.kind);
    if (message.kind == MessageKind::KeyPress) {
        event += " " + std::string(NameOfPressedKey(message.key));
    }
    Script().events.push_back(event);
}

void BackendNoteQuitRequest(int exitCode) {
    Script().quitRequests.push_back(exitCode);
}
