#include "app/orbit_view.h"

#include "app/app_context.h"
#include "app/ground_clearance.h"
#include "terrain/terrain.h"
#include "view/orbit.h"

namespace {

// The march along the ray takes this many steps over its reach, then halves the step where it
// first went below the ground until the point is found to this many halvings.
constexpr int kMarchSteps = 2048;
constexpr int kHalvings = 24;

// Whether `at` lies over the map and on or below its drawn ground.
bool IsBelowGround(const Terrain& terrain, float verticalScale, const Vector3& at) {
    float ground = 0.0f;
    return terrain.HeightAt(at.x, at.z, &ground) && at.y <= ground * verticalScale;
}

Vector3 Along(const Vector3& eye, const Vector3& unit, float distance) {
    return eye + Vector3(distance * unit.x, distance * unit.y, distance * unit.z);
}

} // namespace

bool GroundPointAhead(const Terrain& terrain, float verticalScale, const Vector3& eye,
                      const Vector3& direction, float reach, Vector3* point) {
    Vector3 unit = direction.Normalized();
    if (unit.Length() == 0.0f || !(reach > 0.0f)) {
        return false;
    }
    float step = reach / kMarchSteps;
    // The farthest distance known to be above the ground or off the map.
    float clear = 0.0f;
    for (int k = 0; k <= kMarchSteps; ++k) {
        float distance = step * static_cast<float>(k);
        if (!IsBelowGround(terrain, verticalScale, Along(eye, unit, distance))) {
            clear = distance;
            continue;
        }
        float below = distance;
        for (int h = 0; h < kHalvings; ++h) {
            float middle = 0.5f * (clear + below);
            bool under = IsBelowGround(terrain, verticalScale, Along(eye, unit, middle));
            (under ? below : clear) = middle;
        }
        *point = Along(eye, unit, below);
        return true;
    }
    return false;
}

void SwitchOrbit() {
    bool& orbiting = appContext.runTimeView.orbiting;
    orbiting = !orbiting;
    if (orbiting) {
        CentreOnGround();
    }
}

void CentreOnGround() {
    Camera& camera = appContext.camera;
    Vector3 point;
    // An eye in the ground itself would orbit no point at all.
    if (GroundPointAhead(terrain, appContext.verticalScale.Factor(), camera.position,
                         camera.view - camera.position, static_cast<float>(appContext.viewDepth),
                         &point) &&
        (point - camera.position).Length() >= kNearestOrbit) {
        camera.view = point;
    }
}

void UpdateOrbit(bool mouseLook) {
    Camera& camera = appContext.camera;
    Vector3 before = camera.view;
    camera.UpdateOrbitFromInput(appContext.window, mouseLook);
    float floor = 0.0f;
    bool moved = camera.view.x != before.x || camera.view.z != before.z;
    if (moved && FloorHeight(terrain, camera.view.x, camera.view.z,
                             appContext.verticalScale.Factor(), &floor)) {
        camera.Rise(floor - camera.view.y);
    }
}

void OrbitWheel(int notches) {
    Camera& camera = appContext.camera;
    camera.position =
        OrbitZoom(camera.position, camera.view, notches, static_cast<float>(appContext.viewDepth));
}
