#pragma once

struct Camera;
struct Terrain;

// With speed-follows-height on, the camera flies at its speed (the scene's, which the speed keys
// double and halve) times the eye's height above the floor under it over a reference height:
// the start view's own height above its floor, where the scene's speed is the one its file
// gives. So one speed serves a close look at the ground and a flight over the whole map, as
// map viewers do; the factor is held from kSlowestHeightSpeed to kFastestHeightSpeed, so that
// the eye neither stops at the ground nor races off into the sky.
constexpr float kSlowestHeightSpeed = 1.0f / 20.0f;
constexpr float kFastestHeightSpeed = 4.0f;

// The factor for an eye `height` above the floor, against `referenceHeight` (above 0).
float HeightSpeedFactor(float height, float referenceHeight);

// The height of the eye above the floor under it (FloorHeight, app/ground_clearance.h), negative
// below it, for a terrain drawn `verticalScale` times as high; false over no terrain at all.
bool EyeHeightAboveFloor(const Camera& camera, const Terrain& terrain, float verticalScale,
                         float* height);

// The reference height of a run whose speed follows the height: the eye's height above the floor
// as the start view places it; 0, which the speed cannot follow, where it is not above it.
float SpeedReferenceHeight(const Camera& camera, const Terrain& terrain, float verticalScale);

// Sets the camera's speed factor for this frame: HeightSpeedFactor of the eye's height above the
// floor, or 1 where `referenceHeight` is not above 0 or there is no terrain.
void FollowHeightWithSpeed(Camera& camera, const Terrain& terrain, float referenceHeight,
                           float verticalScale);
