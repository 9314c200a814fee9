#pragma once

#include "view/angles.h"
#include "view/vector3.h"

struct PlatformWindow;

// The view's elevation above or below the horizon stops this short of the vertical (89
// degrees): past straight down or straight up the view would flip round, and a view along the
// vertical gives the look-at no sideways direction at all.
constexpr float kMaxViewElevation = static_cast<float>(Radians(89.0));

// The flying speed as designed, in world units a second: the camera's until it is given the
// speed setting's.
constexpr float kDesignedSpeed = 50.0f;

// The viewer's free-flying eye: an eye point and a point looked at, turned by the mouse (the
// cursor is held at the centre of the window's client area) and moved by W/A/S/D or the arrows,
// and straight up and down by E/Space and Q/C.
struct Camera {
    // The flying speed in world units a second, which the speed keys change during the run.
    float speed;
    // The camera moves at `speed` times this: 1 unless the speed follows the eye's height above
    // the ground (app/height_speed.h), which sets it every frame.
    float speedFactor;
    // The eye point.
    Vector3 position;
    // The point looked at; the view direction is view - position.
    Vector3 view;
    // The up vector handed to the look-at; the mouse does not turn it.
    Vector3 up;
    // Unit sideways direction, to the viewer's right; recomputed at the start of every update.
    Vector3 strafe;
    // The turn per pixel of mouse motion is this many times the designed 0.002 radians.
    float mouseSensitivity;
    // Moving the cursor up tilts the view down.
    bool invertMouse;

    Camera();

    void Place(float px, float py, float pz, float vx, float vy, float vz, float ux, float uy,
               float uz);
    // Turns `view` about the axis (x, y, z) through `position`, right-handed. The axis is
    // expected to be of unit length and is used as given.
    void RotateView(float angle, float x, float y, float z);
    // Moves both points sideways at constant height; positive is to the right.
    void Strafe(float amount);
    // Moves both points along the view direction; positive is forward.
    void MoveForward(float amount);
    // Moves both points straight up (negative: down) along the world's vertical.
    void Rise(float amount);
    // Moves by the held movement keys, scaled by the latest move interval.
    void KeyboardMove();
    // Turns the view by the mouse's motion since the cursor was held at the centre of the
    // window's client area, where the motion puts it back (platform/input.h).
    void MouseLook(PlatformWindow* window);
    // The per-frame update: sideways direction, mouse look, keyboard motion, move interval.
    // Without `mouseLook` the cursor is neither read nor moved (the mouse is not the viewer's
    // in this frame).
    void UpdateFromInput(PlatformWindow* window, bool mouseLook = true);
    // The mouse's motion since the cursor was held at the centre of the window's client area,
    // as the turns the flying view takes from it in radians: `yaw` about the vertical, `pitch`
    // upward (the sensitivity and the inverted mouse applied). False when the mouse did not
    // move or cannot be read.
    bool TakeMouseTurn(PlatformWindow* window, float* yaw, float* pitch) const;
    // Orbiting the point looked at (view/orbit.h): the mouse takes the eye round the point,
    // turning the view as much as the same motion turns a flying view.
    void OrbitLook(PlatformWindow* window);
    // Orbiting: W/A/S/D or the arrows move the eye and the point together across the ground,
    // along the view's heading and sideways; E/Space and Q/C do nothing.
    void OrbitKeyboardMove();
    // The per-frame update while orbiting, as UpdateFromInput is while flying.
    void UpdateOrbitFromInput(PlatformWindow* window, bool mouseLook = true);
    // Multiplies the look-at onto the current matrix.
    void ApplyView() const;
};

// The pitch changes of all mouse looks so far, held between -1 and 1; tilting the view
// upward lowers it.
extern float pitchAccumulator;
