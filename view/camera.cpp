#include "view/camera.h"

#include "platform/gl.h"
#include "platform/input.h"
#include "view/move_interval.h"
#include "view/orbit.h"

#include <cmath>

namespace {

// Radians of turn per pixel of mouse motion.
constexpr float kMouseSensitivity = 0.002f;
constexpr float kPitchBound = 1.0f;

// The sideways axis comes out zero when the view runs along `up`; turning about a zero axis
// would shrink the view direction instead of turning it.
bool IsZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The angle of `direction` above the plane across `up` (negative below it).
float Elevation(const Vector3& direction, const Vector3& up) {
    Vector3 d = direction.Normalized();
    Vector3 u = up.Normalized();
    float sine = d.x * u.x + d.y * u.y + d.z * u.z;
    return std::asin(std::fmax(-1.0f, std::fmin(1.0f, sine)));
}

// The part of `pitch` that keeps the view's elevation within kMaxViewElevation. A turn about the
// sideways axis changes the elevation by exactly its angle.
float PitchShortOfVertical(float pitch, const Vector3& direction, const Vector3& up) {
    float elevation = Elevation(direction, up);
    float wanted = std::fmax(-kMaxViewElevation, std::fmin(kMaxViewElevation, elevation + pitch));
    return wanted - elevation;
}

bool IsHeld(Key letter, Key arrow) {
    return PlatformIsKeyHeld(letter) || PlatformIsKeyHeld(arrow);
}

} // namespace

Camera::Camera()
    : speed(kDesignedSpeed), speedFactor(1.0f), position(0.0f, 0.0f, 0.0f), view(0.0f, 1.0f, 0.5f),
      up(0.0f, 0.0f, 1.0f), strafe(0.0f, 0.0f, 0.0f), mouseSensitivity(1.0f), invertMouse(false) {}

void Camera::Place(float px, float py, float pz, float vx, float vy, float vz, float ux, float uy,
                   float uz) {
    position.Set(px, py, pz);
    view.Set(vx, vy, vz);
    up.Set(ux, uy, uz);
}

void Camera::RotateView(float angle, float x, float y, float z) {
    Vector3 v = view - position;
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    Vector3 turned((c + t * x * x) * v.x + (t * x * y - s * z) * v.y + (t * x * z + s * y) * v.z,
                   (t * x * y + s * z) * v.x + (c + t * y * y) * v.y + (t * y * z - s * x) * v.z,
                   (t * x * z - s * y) * v.x + (t * y * z + s * x) * v.y + (c + t * z * z) * v.z);
    view = position + turned;
}

// The height stays: strafe.y is ignored even when the view is tilted.
void Camera::Strafe(float amount) {
    position.x += amount * strafe.x;
    view.x += amount * strafe.x;
    position.z += amount * strafe.z;
    view.z += amount * strafe.z;
}

void Camera::MoveForward(float amount) {
    Vector3 direction = (view - position).Normalized();
    Vector3 step(amount * direction.x, amount * direction.y, amount * direction.z);
    position = position + step;
    view = view + step;
}

void Camera::Rise(float amount) {
    position.y += amount;
    view.y += amount;
}

// Each test is made whatever the others found, so opposite keys cancel; a letter and its
// arrow are alternatives and move once.
void Camera::KeyboardMove() {
    float amount = moveInterval * speed * speedFactor;
    if (IsHeld(Key::W, Key::Up)) {
        MoveForward(amount);
    }
    if (IsHeld(Key::S, Key::Down)) {
        MoveForward(-amount);
    }
    if (IsHeld(Key::A, Key::Left)) {
        Strafe(-amount);
    }
    if (IsHeld(Key::D, Key::Right)) {
        Strafe(amount);
    }
    if (IsHeld(Key::E, Key::Space)) {
        Rise(amount);
    }
    if (IsHeld(Key::Q, Key::C)) {
        Rise(-amount);
    }
}

// The bound holds the summed pitch changes, not the view's elevation. A pitch that would carry
// the sum past a bound is dropped whole while the sum stays at the bound. Within the bound the
// turn made stops short of straight down and straight up, so the view never flips round. Yaw
// always turns about the world's vertical, never about `up`.
void Camera::MouseLook(PlatformWindow* window) {
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (!TakeMouseTurn(window, &yaw, &pitch)) {
        return;
    }
    pitchAccumulator -= pitch;
    if (pitchAccumulator > kPitchBound) {
        pitchAccumulator = kPitchBound;
    } else if (pitchAccumulator < -kPitchBound) {
        pitchAccumulator = -kPitchBound;
    } else {
        Vector3 axis = (view - position).Cross(up).Normalized();
        if (!IsZero(axis)) {
            RotateView(PitchShortOfVertical(pitch, view - position, up), axis.x, axis.y, axis.z);
        }
    }
    RotateView(yaw, 0.0f, 1.0f, 0.0f);
}

bool Camera::TakeMouseTurn(PlatformWindow* window, float* yaw, float* pitch) const {
    MouseMotion motion;
    if (!PlatformTakeMouseMotion(window, &motion)) {
        return false;
    }
    if (motion.x == 0 && motion.y == 0) {
        return false;
    }
    // At a sensitivity of 1 the products are exactly the designed turns.
    *yaw = static_cast<float>(-motion.x) * kMouseSensitivity * mouseSensitivity;
    *pitch = static_cast<float>(-motion.y) * kMouseSensitivity * mouseSensitivity;
    if (invertMouse) {
        *pitch = -*pitch;
    }
    return true;
}

// The view tilting up is the eye going down round the point.
void Camera::OrbitLook(PlatformWindow* window) {
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (TakeMouseTurn(window, &yaw, &pitch)) {
        position = OrbitTurn(position, view, yaw, -pitch);
    }
}

// Forward is the view's heading across the ground, so that a view looking down at the point
// moves it as one looking level does.
void Camera::OrbitKeyboardMove() {
    float amount = moveInterval * speed * speedFactor;
    Vector3 direction = view - position;
    Vector3 ahead = Vector3(direction.x, 0.0f, direction.z).Normalized();
    float forward = 0.0f;
    float sideways = 0.0f;
    if (IsHeld(Key::W, Key::Up)) {
        forward += amount;
    }
    if (IsHeld(Key::S, Key::Down)) {
        forward -= amount;
    }
    if (IsHeld(Key::A, Key::Left)) {
        sideways -= amount;
    }
    if (IsHeld(Key::D, Key::Right)) {
        sideways += amount;
    }
    Vector3 step(forward * ahead.x + sideways * strafe.x, 0.0f,
                 forward * ahead.z + sideways * strafe.z);
    position = position + step;
    view = view + step;
}

void Camera::UpdateOrbitFromInput(PlatformWindow* window, bool mouseLook) {
    strafe = (view - position).Cross(up).Normalized();
    if (mouseLook) {
        OrbitLook(window);
    }
    OrbitKeyboardMove();
    UpdateMoveInterval();
}

// Keyboard motion strafes along the sideways direction taken before this frame's mouse turn,
// and is scaled by the interval measured in the previous frame.
void Camera::UpdateFromInput(PlatformWindow* window, bool mouseLook) {
    strafe = (view - position).Cross(up).Normalized();
    if (mouseLook) {
        MouseLook(window);
    }
    KeyboardMove();
    UpdateMoveInterval();
}

void Camera::ApplyView() const {
    gluLookAt(position.x, position.y, position.z, view.x, view.y, view.z, up.x, up.y, up.z);
}
