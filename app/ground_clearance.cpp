/*
 * Lifts the camera when it is below the ground height plus the clearance: ground 50, clearance 5
 * and camera height 52 give a rise of 3.
 */
#include "app/ground_clearance.h"

#include "terrain/terrain.h"
#include "view/camera.h"

void KeepAboveGround(Camera& camera, const Terrain& terrain, float clearance) {
    float ground = 0.0f;
    if (clearance < 0.0f || !terrain.HeightAt(camera.position.x, camera.position.z, &ground)) {
        return;
    }
    float lowest = ground + clearance;
    if (camera.position.y < lowest) {
        camera.Rise(lowest - camera.position.y);
    }
}
