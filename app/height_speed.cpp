/*
 * Turns the eye's height above the floor into the camera's speed factor, with SpeedReferenceHeight
 * giving the height that counts as factor 1.
 */
#include "app/height_speed.h"

#include "app/ground_clearance.h"
#include "view/camera.h"

#include <algorithm>

// Against a reference of 100, a height of 50 gives 0.5, 2 gives 0.02 raised to 0.05, and 1000
// gives 10 cut to 4.
float HeightSpeedFactor(float height, float referenceHeight) {
    return std::clamp(height / referenceHeight, kSlowestHeightSpeed, kFastestHeightSpeed);
}

bool EyeHeightAboveFloor(const Camera& camera, const Terrain& terrain, float verticalScale,
                         float* height) {
    float floor = 0.0f;
    if (!FloorHeight(terrain, camera.position.x, camera.position.z, verticalScale, &floor)) {
        return false;
    }
    *height = camera.position.y - floor;
    return true;
}

float SpeedReferenceHeight(const Camera& camera, const Terrain& terrain, float verticalScale) {
    float height = 0.0f;
    return EyeHeightAboveFloor(camera, terrain, verticalScale, &height) ? std::max(height, 0.0f)
                                                                        : 0.0f;
}

void FollowHeightWithSpeed(Camera& camera, const Terrain& terrain, float referenceHeight,
                           float verticalScale) {
    float height = 0.0f;
    // The reference is tested first, so that HeightSpeedFactor does not divide by zero.
    camera.speedFactor =
        referenceHeight > 0.0f && EyeHeightAboveFloor(camera, terrain, verticalScale, &height)
            ? HeightSpeedFactor(height, referenceHeight)
            : 1.0f;
}
