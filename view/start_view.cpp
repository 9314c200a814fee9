/*
 * Both placements end in one nine-float Camera::Place call, the short one by way of the designed
 * view.
 */
#include "view/start_view.h"

#include "view/camera.h"

Vector3 StartEye() {
    return Vector3(0.0f, 255.0f, 120.0f);
}

Vector3 StartLookAt() {
    return Vector3(0.0f, 0.0f, 0.0f);
}

// Usable as up because the view direction, (0, -255, -120), is not parallel to y.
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
