#pragma once

#include "view/vector3.h"

// Orbiting a point: the eye goes round the point it looks at and nearer to it or away, and
// the point itself stays where it is on the screen, at the centre of the picture.

// The nearest the eye comes to the point, in world units: the designed near plane's distance,
// so that the point is never clipped away.
constexpr float kNearestOrbit = 1.0f;
// Each wheel notch away from the user takes the eye this part of its distance nearer.
constexpr float kOrbitNotch = 0.8f;

// The eye turned round the vertical through `centre` by `yaw` radians (the view then turns by
// the same angle, as a flying view turns by the mouse's yaw) and raised over the point by
// `tilt` radians, its elevation seen from the point within kMaxViewElevation (camera.h) either
// way. The eye keeps its distance to the point; an eye on the point stays there.
Vector3 OrbitTurn(const Vector3& eye, const Vector3& centre, float yaw, float tilt);

// The eye `notches` wheel notches nearer the point (negative: farther), along the line
// between them: each notch a kOrbitNotch of the distance, which stays from kNearestOrbit to
// `farthest`.
Vector3 OrbitZoom(const Vector3& eye, const Vector3& centre, int notches, float farthest);
