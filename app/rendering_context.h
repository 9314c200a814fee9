#pragma once

#include "platform/window.h"

// The pixel format, the OpenGL rendering context and the perspective projection.

// RGBA, double-buffered, with the low 8 bits of `colourBits` as both the colour and the depth
// bits.
PixelFormatRequest MakePixelFormatRequest(int colourBits);

// Inputs as in main_window.h: the arguments for what the parameters name, the application
// record for the rest.

// Chooses and sets the pixel format of the record's colourBits on the window; shows what
// failed, also on standard error.
bool SelectPixelFormat(PlatformWindow* window);

// On the record's window: sets the pixel format (a failure posts a quit request with
// kStartUpFailedExitCode, main_window.h), makes the
// rendering context current, stores it in the record, enables depth testing and sets the
// projection for width x height and viewDepth.
void CreateRenderingContext(int width, int height, int viewDepth);

// The perspective's vertical field of view, in degrees.
constexpr double kFieldOfViewY = 45.0;

// Viewport over the whole client area and a 45-degree perspective out to `viewDepth`; leaves
// the modelview matrix selected and reset. A height of 0 counts as 1.
void ConfigureProjection(int width, int height, int viewDepth);
