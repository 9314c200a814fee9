/*
 * Both functions take the eye as an offset from the centre, change only its angles or only its
 * length, and add it back to the centre.
 */
#include "view/orbit.h"

#include "view/camera.h"

#include <algorithm>
#include <cmath>

Vector3 OrbitTurn(const Vector3& eye, const Vector3& centre, float yaw, float tilt) {
    Vector3 offset = eye - centre;
    float distance = offset.Length();
    if (distance == 0.0f) {
        return eye;
    }
    float across = std::hypot(offset.x, offset.z);
    float elevation = std::atan2(offset.y, across);
    // A turn about +y by `yaw`, as Camera::RotateView turns the view direction.
    float heading = std::atan2(offset.x, offset.z) + yaw;
    // The sum is clamped, not the tilt, so an eye already beyond the limit is brought back to it
    // even by a tilt of 0.
    elevation = std::clamp(elevation + tilt, -kMaxViewElevation, kMaxViewElevation);
    float level = distance * std::cos(elevation);
    return centre + Vector3(level * std::sin(heading), distance * std::sin(elevation),
                            level * std::cos(heading));
}

Vector3 OrbitZoom(const Vector3& eye, const Vector3& centre, int notches, float farthest) {
    Vector3 offset = eye - centre;
    float distance = offset.Length();
    if (distance == 0.0f) {
        return eye;
    }
    // From distance 100, two notches give 100 x 0.8 x 0.8 = 64 and minus one gives 125.
    float wanted =
        distance * static_cast<float>(std::pow(static_cast<double>(kOrbitNotch), notches));
    // std::clamp needs its bounds in order, so a `farthest` below kNearestOrbit is raised to it.
    wanted = std::clamp(wanted, kNearestOrbit, std::max(farthest, kNearestOrbit));
    float ratio = wanted / distance;
    return centre + Vector3(ratio * offset.x, ratio * offset.y, ratio * offset.z);
}
