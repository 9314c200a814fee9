#pragma once

#include "view/vector3.h"

// The sky of a run with the sky setting on: the picture is cleared to the horizon's colour, a
// dome around the eye fades from it at the horizon to the sky's deeper blue overhead, and fog
// of the horizon's colour covers the last quarter of the view depth, so that the end of the
// view and the edge of the map melt into the horizon. Without the setting none of it is drawn.

// Red, green and blue of the horizon and of the sky overhead.
constexpr float kHorizonColour[3] = {0.78f, 0.86f, 0.94f};
constexpr float kZenithColour[3] = {0.30f, 0.50f, 0.85f};

// The fog starts at this part of the view depth and is whole at the view depth.
constexpr float kFogStart = 0.75f;

// Clears the colour and depth buffers, the colour to the horizon's; the clear colour is then
// set back to the default black, so that nothing of the sky outlasts the call.
void ClearToSky();

// Draws the dome around `eye` inside the view depth, with depth testing off, so that it lies
// behind everything drawn after it; leaves the enables and the current colour as it found
// them.
void DrawSky(const Vector3& eye, int viewDepth);

// Fog for what is drawn between these two.
void BeginFog(int viewDepth);
void EndFog();
