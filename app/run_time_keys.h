#pragma once

#include "app/settings.h"
#include "platform/window.h"

// The keys that change the run: the renderer key, the speed keys and wheel, Escape and Home.

// F2 switches the renderer; PageUp doubles the flying speed and PageDown halves it; Escape
// lets the cursor go (mouse_hold.h); Home returns to the start view.
void HandleKeyPress(PressedKey key);

// Each notch away from the user doubles the speed, each towards the user halves it.
void HandleWheel(int steps);

// Switches between the designed and the lod renderer. The lod renderer's data is built the
// first time it is needed; when that fails the designed renderer stays, with a warning on
// standard error.
void SwitchRenderer();

// Puts the application in `renderer`, building the lod renderer's data if needed; false, with
// the designed renderer kept, when it cannot be built.
bool UseRenderer(TerrainRenderer renderer);

// Multiplies the flying speed by 2^doublings, stopping at kMinSpeed and kMaxSpeed.
void ScaleSpeed(int doublings);

// Places the camera back at the start view (the scene's, or the designed one) and lets the
// pitch limit count again from there, as at the start.
void ReturnToStartView();
