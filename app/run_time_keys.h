#pragma once

#include "app/settings.h"
#include "platform/window.h"

// The keys that change the run: the renderer key, the speed keys and wheel, Escape, Home, the
// vertical exaggeration's keys, the orbit key, and the keys that show the keys panel, the
// position line and take a screenshot.

// F1 shows or hides the keys panel and ends the keys hint; F2 switches the renderer; F3 shows
// or hides the position line; F12 has the next frame written to a PNG file (screenshot.h);
// PageUp doubles the flying speed and PageDown halves it; Escape lets the cursor go
// (mouse_hold.h); Home returns to the start view; R raises the vertical exaggeration a step
// and F lowers it; O switches between flying and orbiting (orbit_view.h).
void HandleKeyPress(PressedKey key);

// Flying, each notch away from the user doubles the speed, each towards the user halves it;
// orbiting, the notches bring the eye nearer the point or take it farther (OrbitWheel).
void HandleWheel(int steps);

// Switches to the next renderer of the renderer table (app/renderer_table.h), the first after
// the last. A renderer's structures are built the first time it is switched to; one that cannot
// be built is passed over with a warning on standard error, and when none can the renderer
// stays.
void SwitchRenderer();

// Puts the application in `renderer`, building its structures if needed; false, with the
// renderer kept and a warning on standard error, when they cannot be built.
bool UseRenderer(TerrainRenderer renderer);

// Builds the structures of the renderer the settings chose, once the terrain's mesh and texture
// are loaded, and of no other; when they cannot be built, those of the first renderer after it
// in the table that can be, with a warning for each that cannot. That one is the current
// renderer (the settings' own when none can be built).
void StartRenderer();

// Multiplies the flying speed by 2^doublings, stopping at kMinSpeed and kMaxSpeed.
void ScaleSpeed(int doublings);

// Places the camera back at the start view (the scene's, or the designed one) at a vertical
// exaggeration of 1 and lets the pitch limit count again from there, as at the start. Orbiting,
// the camera goes on orbiting the ground at the start view's centre.
void ReturnToStartView();

// Takes `steps` steps of the vertical exaggeration (negative: lower; VerticalScale) and scales
// the camera's heights, the eye's and the look-at's, by as much as it changed.
void ChangeVerticalScale(int steps);
