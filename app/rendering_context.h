#pragma once

#include "platform/window.h"

// The pixel format, the OpenGL rendering context and the perspective projection.

// RGBA, double-buffered, with the low 8 bits of `colourBits` as both the colour and the depth
// bits.
PixelFormatRequest MakePixelFormatRequest(int colourBits);

// Chooses and sets the pixel format of `colourBits` on the window; shows what failed.
bool SelectPixelFormat(PlatformWindow* window);

// Sets the pixel format (a failure posts a quit request), makes the rendering context current,
// enables depth testing and sets the projection.
void CreateRenderingContext(int width, int height, int viewDepth);

// The perspective's vertical field of view, in degrees.
constexpr double kFieldOfViewY = 45.0;

// Viewport over the whole client area and a 45-degree perspective out to `viewDepth`; leaves
// the modelview matrix selected and reset. A height of 0 counts as 1.
void ConfigureProjection(int width, int height, int viewDepth);
