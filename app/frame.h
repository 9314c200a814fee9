#pragma once

// One frame: clear, camera view, frustum, render flags, reference grid, terrain, frame-rate
// overlay, buffer swap. In lod mode the terrain comes from the lod renderer and a line above
// the frame rate names the renderer, its pixel error and the triangles drawn. With the sky
// setting the picture is cleared to the sky and the grid and terrain are fogged (sky.h); the
// run-time keys' overlays and screenshot follow the frame-rate overlay. Without the settings
// and those keys the frame's OpenGL calls are the designed ones.
void DrawFrame();

// The dark bands behind the frame-rate overlay (and the lod line) over the sky.
void DrawFrameRateBands(bool lod);

// The position line, the screenshot and the keys panel or hint, as the run-time keys asked.
void DrawRunTimeOverlays();

// Enables or disables lighting and texturing as the render flags say.
void ApplyRenderFlags();

// Updates the lod renderer for the current view and draws it.
void DrawTerrainLod();
