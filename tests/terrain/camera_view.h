#pragma once

#include "view/frustum.h"
#include "view/vector3.h"

// The viewer's perspective (45 degrees, near plane 1) on a `width` x `height` viewport, looking
// from `eye` at `lookAt`, with the far plane at `farPlane`; the frustum of that view.
Frustum LoadPerspectiveView(int width, int height, const Vector3& eye, const Vector3& lookAt,
                            const Vector3& up, double farPlane);
