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
