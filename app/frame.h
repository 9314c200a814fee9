#pragma once

#include <string>

// One frame: clear, camera view, frustum, render flags, reference grid, terrain, frame-rate
// overlay, buffer swap. The terrain comes from the chosen renderer's row of the renderer table
// (app/renderer_table.h), and while F3 shows the position line a renderer with a status line
// (the lod renderer's names its pixel error and the triangles drawn) shows it above the frame
// rate. With the sky
// setting the picture is cleared to the sky and the grid and terrain are fogged (sky.h); the
// run-time keys' overlays and screenshot follow the frame-rate overlay. Without the settings
// and those keys the frame's OpenGL calls are the designed ones.
void DrawFrame();

// The frame shown before a big map is built: "Loading NAME..." (the heightmap's file name) on
// the cleared window, at the left of its middle row.
void DrawLoadingFrame(const std::string& heightmapFile);

// The dark bands behind the frame-rate overlay (and the status line) over the sky.
void DrawFrameRateBands(bool statusShown);

// The position line, the screenshot and the keys panel or hint, as the run-time keys asked.
void DrawRunTimeOverlays();

// Enables or disables lighting and texturing as the render flags say.
void ApplyRenderFlags();
