#pragma once

// One frame: clear, camera view, frustum, render flags, reference grid, terrain, frame-rate
// overlay, buffer swap.
void DrawFrame();

// Enables or disables lighting and texturing as the render flags say.
void ApplyRenderFlags();
