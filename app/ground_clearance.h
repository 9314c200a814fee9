#pragma once

struct Camera;
struct Terrain;

// Keeps the camera at least `clearance` units above the terrain under it: a camera lower than
// that is lifted straight up, with the point it looks at, so that flying into a slope slides
// along it. Over no terrain, or with a negative clearance (the setting is off), nothing moves.
void KeepAboveGround(Camera& camera, const Terrain& terrain, float clearance);
