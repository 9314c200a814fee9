#pragma once

#include "app/app_context.h"
#include "platform/messages.h"
#include "platform/window.h"

// A press of `key` (the KeyPress message the backends make of it) for the main window, which
// is null until the window is open.
inline WindowMessage KeyPress(PressedKey key) {
    WindowMessage message{appContext.window, MessageKind::KeyPress, 0, 0, 0};
    message.key = key;
    return message;
}

// Presses `key` on the main window: its KeyPress message, dispatched.
inline void Press(PressedKey key) {
    PlatformDispatchMessage(KeyPress(key));
}
