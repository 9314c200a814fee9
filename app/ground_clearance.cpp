/*
 * Finds the drawn ground under a point and lifts a camera that has sunk too near it.
 */
#include "app/ground_clearance.h"

#include "terrain/terrain.h"
#include "view/camera.h"

// ClampToMap moves x and z, which are copies here, so the caller's point stays where it was; the
// height is left unwritten on failure.
bool FloorHeight(const Terrain& terrain, float x, float z, float verticalScale, float* height) {
    float ground = 0.0f;
    if (!terrain.ClampToMap(&x, &z) || !terrain.HeightAt(x, z, &ground)) {
        return false;
    }
    *height = ground * verticalScale;
    return true;
}

void KeepAboveGround(Camera& camera, const Terrain& terrain, float clearance, float verticalScale,
                     bool pointStays) {
    float floor = 0.0f;
    if (clearance < 0.0f ||
        !FloorHeight(terrain, camera.position.x, camera.position.z, verticalScale, &floor)) {
        return;
    }
    float lowest = floor + clearance;
    if (camera.position.y >= lowest) {
        return;
    }
    if (pointStays) {
        camera.position.y = lowest;
    } else {
        camera.Rise(lowest - camera.position.y);
    }
}
