#pragma once

struct Terrain;
struct Vector3;

// The orbit view: O switches the camera between flying and orbiting the point at the centre
// of the picture. While it orbits, the camera's look-at is that point: the mouse (held at the
// window's centre as for flying) takes the eye round it, the wheel brings the eye nearer or
// farther (view/orbit.h), and W/A/S/D or the arrows move the point and the eye together across
// the ground, the point keeping to the ground's height (the nearest edge's off the map).

// The first point of the drawn ground (heights `verticalScale` times as high as the map's)
// along `direction` from `eye`, within `reach` units of it: true with the point, false where
// the ray meets no ground over the map in that distance.
bool GroundPointAhead(const Terrain& terrain, float verticalScale, const Vector3& eye,
                      const Vector3& direction, float reach, Vector3* point);

// O: from flying, starts orbiting (CentreOnGround); from orbiting, flies on from where the eye
// is, looking at the point.
void SwitchOrbit();

// Makes the ground at the centre of the picture the camera's look-at, within the view depth;
// where the centre shows no ground (or the eye is in the ground), the point the camera looks
// at stays as it is.
void CentreOnGround();

// The frame's update while orbiting; `mouseLook` as for Camera::UpdateFromInput.
void UpdateOrbit(bool mouseLook);

// A wheel turn while orbiting: each notch away from the user takes the eye nearer the point,
// each towards the user farther, no farther than the view depth.
void OrbitWheel(int notches);
