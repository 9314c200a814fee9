#pragma once

// One frame: clear, camera view, frustum, render flags, reference grid, terrain, frame-rate
// overlay, buffer swap. In lod mode the terrain comes from the lod renderer and a line above
// the frame rate names the renderer, its pixel error and the triangles drawn.
void DrawFrame();

// Enables or disables lighting and texturing as the render flags say.
void ApplyRenderFlags();

// Updates the lod renderer for the current view and draws it.
void DrawTerrainLod();
