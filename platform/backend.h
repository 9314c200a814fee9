#pragma once

#include "platform/window.h"

#include <cstdint>

// What a backend of the platform layer must provide, and what the shared part gives it.
//
// The platform layer is the headers of this folder: clock.h, display_mode.h, gl_context.h,
// input.h, message_box.h, messages.h, window.h and window_classes.h, and the system's files,
// cores and user folders (files.h, cores.h, user_folders.h, in linux/ and win32/). Every
// function of the layer is named Platform..., so that `grep Platform` finds each call into it.
//
// The shared part (messages.cpp, window_classes.cpp) is linked into every backend. It holds
// the window classes, the quit request and the dispatch of messages to the procedures of their
// windows' classes.
//
// A backend (sdl/ on SDL2 for the Linux viewer, with the system's monotonic clock of
// linux/clock.cpp; win32/ on the Win32 API for the Windows viewer; scripted/ for the tests)
// defines:
// - the record PlatformWindow, which the layer's headers only name;
// - every function of clock.h, display_mode.h, gl_context.h, input.h, message_box.h and
//   window.h except PlatformRegisterWindowClass and PlatformUnregisterWindowClass;
// - the hooks below, through which the shared part reaches it.

// Takes the backend's next waiting message without blocking, its window filled in; false when
// none waits. Quit messages come from the shared part, never from here.
bool BackendTakeMessage(WindowMessage* message);

// Waits without using the processor until the system may have a message for the program or
// `milliseconds` have passed.
void BackendWaitForMessage(std::uint32_t milliseconds);

// Told of every window class as it is registered and unregistered, for a backend whose system
// keeps classes of its own (Win32's RegisterClass), so that windows of the class can be made.
void BackendRegisterWindowClass(const char* className);
void BackendUnregisterWindowClass(const char* className);

// The class name the window was opened with.
const char* BackendClassNameOf(const PlatformWindow* window);

// Told of every message just before its dispatch and of every quit request as it is posted,
// for a backend that records what the program did.
void BackendNoteDispatch(const WindowMessage& message);
void BackendNoteQuitRequest(int exitCode);

// For a backend that starts over (the scripted one between tests): forgets a posted quit
// request. Provided by the shared part.
void PlatformForgetQuitRequest();
