/*
 * Decides whether a start view shows any of the map and, if not, slides it sideways onto the map.
 * The map is taken as an upright box, tested against the six planes of the view's frustum. The
 * move happens only when the eye is beside the map and that test finds the whole box beyond one
 * plane.
 */
#include "app/start_on_map.h"

#include "terrain/terrain.h"
#include "view/angles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A plane of the view's frustum: n . p + d is positive on the inside.
struct ViewPlane {
    Vector3 n;
    float d;
};

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The plane through `eye` whose inward normal is `n`.
ViewPlane ThroughEye(const Vector3& eye, const Vector3& n) {
    return ViewPlane{n, -Dot(n, eye)};
}

Vector3 Sum(const Vector3& a, float ka, const Vector3& b, float kb) {
    return Vector3(ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z);
}

// The lowest and highest height of the map's patches.
void HeightRange(const Terrain& terrain, float* lowest, float* highest) {
    *lowest = FLT_MAX;
    *highest = -FLT_MAX;
    for (int i = 0; i < terrain.patchesDown; ++i) {
        for (int j = 0; j < terrain.patchesAcross; ++j) {
            for (int q = 0; q < 9; ++q) {
                float y = terrain.PatchVertex(i, j, q).y;
                *lowest = std::min(*lowest, y);
                *highest = std::max(*highest, y);
            }
        }
    }
}

} // namespace

// The largest floats, clamped to the map, become the box's sides. A terrain without patches leaves
// here, before HeightRange, which would find no vertex and return its starting extremes.
bool MapInPicture(const Terrain& terrain, const StartView& start, const PictureShape& shape) {
    float x0 = -FLT_MAX;
    float z0 = -FLT_MAX;
    float x1 = FLT_MAX;
    float z1 = FLT_MAX;
    if (!terrain.ClampToMap(&x0, &z0) || !terrain.ClampToMap(&x1, &z1)) {
        return false;
    }
    float y0 = 0.0f;
    float y1 = 0.0f;
    HeightRange(terrain, &y0, &y1);
    Vector3 ahead = (start.lookAt - start.eye).Normalized();
    Vector3 right = ahead.Cross(start.up).Normalized();
    // Crossing again gives an up square to the view's direction, which start.up need not be.
    Vector3 up = right.Cross(ahead);
    double halfHigh = Radians(shape.fieldOfViewY) / 2.0;
    // The aspect scales the tangent, not the angle: 90 degrees high at aspect 2 is about 127 wide,
    // not 180.
    double halfWide = std::atan(std::tan(halfHigh) * shape.aspect);
    // Leans an inward normal forward by the half angle. At 45 degrees a point 1 ahead and 2 to the
    // right gives (1 - 2) * 0.707, negative, so outside the right plane.
    auto side = [&](const Vector3& across, double half) {
        return Sum(across, static_cast<float>(std::cos(half)), ahead,
                   static_cast<float>(std::sin(half)));
    };
    const ViewPlane planes[6] = {
        ThroughEye(start.eye, side(Vector3() - right, halfWide)),
        ThroughEye(start.eye, side(right, halfWide)),
        ThroughEye(start.eye, side(up, halfHigh)),
        ThroughEye(start.eye, side(Vector3() - up, halfHigh)),
        ViewPlane{Vector3() - ahead, Dot(ahead, start.eye) + shape.reach},
        ViewPlane{ahead, -Dot(ahead, start.eye) - shape.nearPlane},
    };
    for (const ViewPlane& plane : planes) {
        bool allOutside = true;
        // The bits of `corner` pick x, y and z: corner 5 is x1, y0, z1. One corner inside ends the
        // loop.
        for (int corner = 0; corner < 8 && allOutside; ++corner) {
            Vector3 p((corner & 1) != 0 ? x1 : x0, (corner & 2) != 0 ? y1 : y0,
                      (corner & 4) != 0 ? z1 : z0);
            allOutside = Dot(plane.n, p) + plane.d < 0.0f;
        }
        if (allOutside) {
            return false;
        }
    }
    // The box may still miss the picture past an edge where two planes meet; the answer is then
    // true and the view stays put.
    return true;
}

bool BringOntoTheMap(const Terrain& terrain, const PictureShape& shape, StartView* start) {
    float x = start->eye.x;
    float z = start->eye.z;
    if (!terrain.ClampToMap(&x, &z) || (x == start->eye.x && z == start->eye.z) ||
        MapInPicture(terrain, *start, shape)) {
        return false;
    }
    // The same level shift for both points keeps direction and heights: an eye at x -50 with the
    // edge at 0 moves both by 50.
    Vector3 across(x - start->eye.x, 0.0f, z - start->eye.z);
    start->eye = start->eye + across;
    start->lookAt = start->lookAt + across;
    return true;
}
