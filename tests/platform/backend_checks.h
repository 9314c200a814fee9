#pragma once

#include "platform/window.h"

// What each real backend promises the program of its window and its rendering context,
// checked alike in each backend's own tests.

// The window's client area is the one `request` asked for, and the pixel format the backend
// chooses for the request's is set on the window. Returns the format (0 when none was chosen).
int ExpectRequestedClientAreaAndPixelFormat(PlatformWindow* window, const WindowRequest& request);

// With a context of the backend current: a renderer is named, a display list compiles (so the
// context is a compatibility one) and OpenGL 1.5's glGenBuffers, reached through
// PlatformGetGLProcAddress, gives a buffer name.
void ExpectCompatibilityContextWithBufferObjects();

// Every key the program reads (platform/keys.h) has a row in the backend's key table, with a
// code of its own.
void ExpectEveryKeyMapped();
