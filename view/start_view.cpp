/*
 * Supplies the designed start view, places a camera at a given one, and corrects a view that is
 * too steep or has no direction. Placing does not correct, so AimShortOfVertical has to run first
 * on a view that may need it. It moves only the point looked at; the eye and the up vector stay.
 */
#include "view/start_view.h"

#include "view/camera.h"

#include <cmath>

Vector3 StartEye() {
    return Vector3(0.0f, 255.0f, 120.0f);
}

Vector3 StartLookAt() {
    return Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 StartUp() {
    return Vector3(0.0f, 1.0f, 0.0f);
}

void PlaceAtStartView(Camera& camera) {
    PlaceAtStartView(camera, DesignedStartView());
}

StartView DesignedStartView() {
    return StartView{StartEye(), StartLookAt(), StartUp()};
}

void PlaceAtStartView(Camera& camera, const StartView& start) {
    const Vector3& eye = start.eye;
    const Vector3& at = start.lookAt;
    const Vector3& up = start.up;
    camera.Place(eye.x, eye.y, eye.z, at.x, at.y, at.z, up.x, up.y, up.z);
}

StartAim AimShortOfVertical(StartView* start) {
    // North is -z; a level unit step that way.
    const Vector3 north(0.0f, 0.0f, -1.0f);
    float distance = (StartLookAt() - StartEye()).Length();
    Vector3 direction = start->lookAt - start->eye;
    if (direction.Length() == 0.0f) {
        start->lookAt = start->eye + Vector3(distance * north.x, 0.0f, distance * north.z);
        return StartAim::NoDirection;
    }
    float across = std::hypot(direction.x, direction.z);
    float elevation = std::atan2(direction.y, across);
    if (std::fabs(elevation) <= kMaxViewElevation) {
        return StartAim::Kept;
    }
    // Looking straight up or down, `across` is 0 and the division would give NaN, so north stands
    // in.
    Vector3 heading =
        across > 0.0f ? Vector3(direction.x / across, 0.0f, direction.z / across) : north;
    float level = distance * std::cos(kMaxViewElevation);
    // `level` and `rise` are the legs of a right triangle with hypotenuse `distance`; copysign
    // keeps a downward view downward.
    float rise = std::copysign(distance * std::sin(kMaxViewElevation), elevation);
    start->lookAt = start->eye + Vector3(level * heading.x, rise, level * heading.z);
    return elevation < 0.0f ? StartAim::TooSteepDown : StartAim::TooSteepUp;
}
