#pragma once

struct Camera;
struct Terrain;

// The height of the floor under world (x, z) for a terrain drawn with its heights
// `verticalScale` times as high: the drawn ground there over the map, and off the map the
// ground at the nearest point of its edge, so that a camera beside the map stays as high as
// the map where it left it. False over no terrain at all.
bool FloorHeight(const Terrain& terrain, float x, float z, float verticalScale, float* height);

// Keeps the camera at least `clearance` units above the floor under it (FloorHeight): a camera
// lower than that is lifted straight up, with the point it looks at, so that flying into a
// slope slides along it; with `pointStays` (orbiting) the eye alone is lifted, so that the
// point it orbits stays at the centre of the picture. Over no terrain at all, or with a
// negative clearance (the setting is off), nothing moves.
void KeepAboveGround(Camera& camera, const Terrain& terrain, float clearance, float verticalScale,
                     bool pointStays);
