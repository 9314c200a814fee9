#include "terrain/screen_reach.h"

#include "view/angles.h"
#include "view/frustum.h"

#include <algorithm>
#include <cmath>

namespace {

// The unit vector along the first three of `plane`'s numbers less (or plus) `other`'s; false
// for one of no length (a frustum that was never taken).
bool PlaneAxis(const float* plane, const float* other, float sign, float axis[3]) {
    for (int k = 0; k < 3; ++k) {
        axis[k] = plane[k] + sign * other[k];
    }
    float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0f)) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        axis[k] /= length;
    }
    return true;
}

} // namespace

// The view's directions come from the frustum: the left and right planes' normals add up
// along the view direction and differ along its right, the bottom and top planes' along its
// up; the field of view and the viewport are the view's own.
ScreenReach ReachOnScreen(const LodView& view, const Frustum& frustum) {
    const float(&planes)[6][4] = frustum.planes;
    float height = static_cast<float>(std::max(view.viewportHeight, 1));
    float width = static_cast<float>(std::max(view.viewportWidth, 1));
    float focal = static_cast<float>(1.0 / std::tan(Radians(view.fieldOfViewY) / 2.0));
    ScreenReach reach{};
    reach.kx = focal * height / width;
    reach.ky = focal;
    reach.halfWidth = 0.5f * width;
    reach.halfHeight = 0.5f * height;
    reach.directed = PlaneAxis(planes[1], planes[0], 1.0f, reach.along) &&
                     PlaneAxis(planes[1], planes[0], -1.0f, reach.right) &&
                     PlaneAxis(planes[2], planes[3], -1.0f, reach.up);
    reach.leastDepthPerDistance =
        1.0f / std::sqrt(1.0f + 1.0f / (reach.kx * reach.kx) + 1.0f / (reach.ky * reach.ky));
    // Every direction at its worst.
    reach.anyDirection =
        std::hypot(reach.halfWidth * (reach.kx + 1.0f), reach.halfHeight * (reach.ky + 1.0f));
    return reach;
}
