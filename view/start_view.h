#pragma once

#include "view/vector3.h"

struct Camera;

// The view the scene starts with: the eye at (0, 255, 120) looking at the origin, 281 units
// away, with y up.
Vector3 StartEye();
Vector3 StartLookAt();
Vector3 StartUp();

// Places the camera at the start view.
void PlaceAtStartView(Camera& camera);

// A start view: the eye, the point looked at and the up vector.
struct StartView {
    Vector3 eye;
    Vector3 lookAt;
    Vector3 up;
};

// The designed start view: StartEye, StartLookAt and StartUp.
StartView DesignedStartView();

// Places the camera at `start`.
void PlaceAtStartView(Camera& camera, const StartView& start);

// What AimShortOfVertical found in a start view's direction.
enum class StartAim {
    // Within the elevations the mouse turns through: kept as it was.
    Kept,
    // Steeper than kMaxViewElevation (camera.h) below the horizon, straight down among them.
    TooSteepDown,
    // Steeper than kMaxViewElevation above the horizon, straight up among them.
    TooSteepUp,
    // The point looked at is the eye itself: no direction at all.
    NoDirection,
};

// Makes `start` a view that the look-at and the mouse can turn from, as a scene's start view
// may not be: one steeper than kMaxViewElevation is tilted back to that elevation on its own
// heading (north when it has none, looking straight down or up), and one with no direction
// looks north, level. A corrected view looks as far as the designed one does. The world's
// vertical (y) is the up of every start view.
StartAim AimShortOfVertical(StartView* start);
