#pragma once

// The overlay that text and panels are drawn in on top of the picture: units from 0 at the
// left to kOverlayWidth at the right and from 0 at the bottom to kOverlayHeight at the top,
// stretched over the whole viewport whatever the window's size.
constexpr int kOverlayWidth = 800;
constexpr int kOverlayHeight = 600;

// Pushes the projection and the modelview matrix and sets the overlay's projection with an
// identity modelview, which is left selected.
void BeginOverlay();
// Pops both matrices again, projection first; the modelview is left selected.
void EndOverlay();
