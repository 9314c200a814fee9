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

// The height of the ray above the drawn ground at `at`; false off the map.
bool AboveGround(const Terrain& terrain, float verticalScale, const Vector3& at, float* above) {
    float ground = 0.0f;
    if (!terrain.HeightAt(at.x, at.z, &ground)) {
        return false;
    }
    *above = at.y - ground * verticalScale;
    return true;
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
    float clear = 0.0f;
    for (int k = 0; k <= kMarchSteps; ++k) {
        float distance = step * static_cast<float>(k);
        float above = 0.0f;
        if (!AboveGround(terrain, verticalScale, Along(eye, unit, distance), &above)) {
            clear = distance;
            continue;
        }
        if (above > 0.0f) {
            clear = distance;
            continue;
        }
        // Between the last point above (or off) the ground and this one below it.
        float low = clear;
        float high = distance;
        for (int h = 0; h < kHalvings; ++h) {
            float middle = 0.5f * (low + high);
            float there = 0.0f;
            bool over = AboveGround(terrain, verticalScale, Along(eye, unit, middle), &there);
            (over && there <= 0.0f ? high : low) = middle;
        }
        *point = Along(eye, unit, high);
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
    if (GroundPointAhead(terrain, appContext.verticalScale.Factor(), camera.position,
                         camera.view - camera.position, static_cast<float>(appContext.viewDepth),
                         &point)) {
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
