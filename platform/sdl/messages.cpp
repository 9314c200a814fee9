#include "platform/backend.h"
#include "platform/end_request.h"
#include "platform/sdl/sdl_video.h"

namespace {

// A press of one of the keys that act once; held-down repeats are passed over.
bool TranslateKeyPress(const SDL_KeyboardEvent& event, WindowMessage* message) {
    PressedKey key = PressedKeyOf(event.keysym.sym);
    if (event.repeat != 0 || key == PressedKey::None) {
        return false;
    }
    *message = WindowMessage{WindowOfId(event.windowID), MessageKind::KeyPress, 0, 0, 0};
    message->key = key;
    return true;
}

bool TranslateWheel(const SDL_MouseWheelEvent& event, WindowMessage* message) {
    int steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (steps == 0) {
        return false;
    }
    *message = WindowMessage{WindowOfId(event.windowID), MessageKind::Wheel, 0, 0, 0};
    message->wheelSteps = steps;
    return true;
}

// Turns an SDL event into one of the window's messages; false for events the program does not
// handle, which are passed over.
bool TranslateEvent(const SDL_Event& event, WindowMessage* message) {
    if (event.type == SDL_QUIT) {
        *message = WindowMessage{FirstOpenWindow(), MessageKind::Close, 0, 0, 0};
        return true;
    }
    if (event.type == SDL_KEYDOWN) {
        return TranslateKeyPress(event.key, message);
    }
    if (event.type == SDL_MOUSEWHEEL) {
        return TranslateWheel(event.wheel, message);
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        *message = WindowMessage{WindowOfId(event.button.windowID), MessageKind::Clicked, 0, 0, 0};
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) {
        return false;
    }
    PlatformWindow* window = WindowOfId(event.window.windowID);
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        *message = WindowMessage{window, MessageKind::Close, 0, 0, 0};
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        *message =
            WindowMessage{window, MessageKind::Size, event.window.data1, event.window.data2, 0};
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        *message = WindowMessage{window, MessageKind::Paint, 0, 0, 0};
        return true;
    default:
        return false;
    }
}

} // namespace

// An ending signal comes as the window's close, as SDL's own handler would have had it.
bool BackendTakeMessage(WindowMessage* message) {
    if (PlatformTakeEndingSignal()) {
        *message = WindowMessage{FirstOpenWindow(), MessageKind::Close, 0, 0, 0};
        return true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (TranslateEvent(event, message)) {
            return true;
        }
    }
    NoteMessagesRead();
    return false;
}

// SDL waits on the display's connection itself (SDL 2.0.16 on), so the wait takes no processor
// time; with no event pointer the event stays queued for BackendTakeMessage.
void BackendWaitForMessage(std::uint32_t milliseconds) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
}

// SDL windows need no class of the system's.
void BackendRegisterWindowClass(const char*) {}

void BackendUnregisterWindowClass(const char*) {}

const char* BackendClassNameOf(const PlatformWindow* window) {
    return window->className.c_str();
}

// The real backend keeps no record of what the program did.
void BackendNoteDispatch(const WindowMessage&) {}

void BackendNoteQuitRequest(int) {}
