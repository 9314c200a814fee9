/*
 * Loads the viewport and both OpenGL matrices, then takes the frustum last, once they are set; a
 * current context is needed.
 */
#include "tests/terrain/camera_view.h"

#include "platform/gl.h"

Frustum LoadPerspectiveView(int width, int height, const Vector3& eye, const Vector3& lookAt,
                            const Vector3& up, double farPlane) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The cast avoids integer division, which would turn 800 / 600 into 1.
    gluPerspective(45.0, static_cast<double>(width) / height, 1.0, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, lookAt.x, lookAt.y, lookAt.z, up.x, up.y, up.z);
    Frustum frustum{};
    frustum.Extract();
    return frustum;
}
