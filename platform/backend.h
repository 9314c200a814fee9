#pragma once

#include "platform/window.h"

// What a backend of the platform layer must provide, and what the shared part gives it.
//
// The platform layer is the headers of this folder: clock.h, display_mode.h, gl_context.h,
// input.h, message_box.h, messages.h, user_folders.h, window.h and window_classes.h. Every
// function of the layer is named Platform..., so that `grep Platform` finds each call into it.
//
// The shared part (messages.cpp, window_classes.cpp) is linked into every backend. It holds
// the window classes, the quit request and the dispatch of messages to the procedures of their
// windows' classes. user_folders.cpp answers user_folders.h on a POSIX system, for every
// backend there.
//
// A backend (sdl/ on SDL2 for the viewer, with the system's monotonic clock of clock.cpp;
// scripted/ for the tests) defines:
// - the record PlatformWindow, which the layer's headers only name;
// - every function of clock.h, display_mode.h, gl_context.h, input.h, message_box.h and
//   window.h except PlatformRegisterWindowClass and PlatformUnregisterWindowClass;
// - the hooks below, through which the shared part reaches it.

// Takes the backend's next waiting message without blocking, its window filled in; false when
// none waits. Quit messages come from the shared part, never from here.
bool BackendTakeMessage(WindowMessage* message);

// The class name the window was opened with.
const char* BackendClassNameOf(const PlatformWindow* window);

// Told of every message just before its dispatch and of every quit request as it is posted,
// for a backend that records what the program did.
void BackendNoteDispatch(const WindowMessage& message);
void BackendNoteQuitRequest(int exitCode);

// For a backend that starts over (the scripted one between tests): forgets a posted quit
// request. Provided by the shared part.
void PlatformForgetQuitRequest();
