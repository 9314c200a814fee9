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
