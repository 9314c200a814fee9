#pragma once

#include "platform/window.h"

// The OpenGL rendering context of a window and its pixel format.

struct PlatformGLContext;

// The format that matches the request on this window, or 0 when none does.
int PlatformChoosePixelFormat(PlatformWindow* window, const PixelFormatRequest& request);
bool PlatformSetPixelFormat(PlatformWindow* window, int format);

// A compatibility-profile context, so that immediate mode and display lists work.
PlatformGLContext* PlatformCreateGLContext(PlatformWindow* window);
// With a null window and context, no context is current afterwards.
bool PlatformMakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context);
void PlatformDeleteGLContext(PlatformGLContext* context);

void PlatformSwapWindowBuffers(PlatformWindow* window);

// A GL function beyond OpenGL 1.1 by its name, for the current context. Windows' OpenGL
// library exports the 1.1 functions alone, so newer ones (buffer objects, for instance) are
// fetched this way on every system and cast to their type. Null where the system knows no such
// function; some systems (GLX) answer every name, so whether the context has the function is
// read from its version or extensions first.
using PlatformGLFunction = void (*)();
PlatformGLFunction PlatformGetGLProcAddress(const char* name);
