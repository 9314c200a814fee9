#pragma once

#include "app/settings.h"
#include "platform/window.h"
#include "view/projection.h"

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

// The deepest view the projection resolves with the designed near plane: 2^25 units. The
// frustum's planes come from the projection matrix as OpenGL keeps it, in floats, where the
// far plane's normal is (far + near) / (far - near) - 1, about 2 near / far: past 2^25 near
// planes that rounds to nothing and every patch of terrain is culled, whatever the depth
// buffer's bits (measured on Mesa llvmpipe with 16, 24 and 32 depth bits alike: a view
// 33554432 deep draws the terrain, one 33554433 deep only the grid).
constexpr int kDeepestViewAtTheNearPlane = 33554432;

// The near plane for a view `viewDepth` deep: the designed one, or for a deeper view the
// nearest that keeps the depth within kDeepestViewAtTheNearPlane near planes.
double NearPlaneFor(int viewDepth);

// The warning for a view deeper than kDeepestViewAtTheNearPlane, whose near plane is moved;
// nothing for any other.
void WarnOfAMovedNearPlane(int viewDepth);

// Viewport over the whole client area and a perspective from NearPlaneFor(viewDepth) out to
// `viewDepth` with the record's vertical field of view (45 degrees unless set); leaves the
// modelview matrix selected and reset. A height of 0 counts as 1.
void ConfigureProjection(int width, int height, int viewDepth);
