/*
 * Records the triangles that a draw callback sends by running it in OpenGL's feedback mode under a
 * top-down orthographic view, then turns the window coordinates back into world ones. The view and
 * the inverse mapping share the margin and height constants, so the two must change together. A GL
 * context with an 800 x 600 viewport must be current before a capture.
 */
#include "tests/terrain/plan_view_feedback.h"

#include "platform/gl.h"

#include <gtest/gtest.h>

namespace {

constexpr float kMargin = 10.0f;
constexpr float kNearHeight = -1.0f;
constexpr float kFarHeight = 256.0f;
// Window x, y and depth, colour (4) and texture coordinate (4).
constexpr int kFloatsPerVertex = 11;

CapturedVertex ToWorld(const float* values) {
    CapturedVertex vertex;
    vertex.x = values[0] - kMargin;
    vertex.z = values[1] - kMargin;
    // Depth runs from 0 at the near height to 1 at the far one.
    vertex.y = kNearHeight + values[2] * (kFarHeight - kNearHeight);
    vertex.red = values[3];
    vertex.green = values[4];
    vertex.blue = values[5];
    vertex.alpha = values[6];
    vertex.u = values[7];
    vertex.v = values[8];
    return vertex;
}

} // namespace

Frustum EverythingVisible() {
    Frustum frustum{};
    for (auto& plane : frustum.planes) {
        // The normal stays zero, so the plane equation gives 1 for whatever point is put into it.
        plane[3] = 1.0f;
    }
    return frustum;
}

void LoadPlanView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kMargin, 800.0 - kMargin, -kMargin, 600.0 - kMargin, kNearHeight, kFarHeight);
    glMatrixMode(GL_MODELVIEW);
    // Eye coordinates (x, z, -y), a rotation about the x axis.
    const GLfloat lookDown[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glLoadMatrixf(lookDown);
}

int PlanViewPixelX(float x) {
    return static_cast<int>(x + kMargin);
}
int PlanViewPixelY(float z) {
    return static_cast<int>(z + kMargin);
}

std::vector<CapturedVertex> CaptureTriangles(const std::function<void()>& draw, int maxTriangles) {
    std::vector<GLfloat> buffer(static_cast<std::size_t>(maxTriangles) *
                                (2 + 3 * kFloatsPerVertex));
    LoadPlanView();
    // OpenGL wants the buffer named before feedback mode is entered. One triangle takes 2 + 3 * 11
    // = 35 floats.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode yields the number of floats written, negative if the buffer
    // overflowed.
    GLint used = glRenderMode(GL_RENDER);
    std::vector<CapturedVertex> vertices;
    if (used < 0) {
        ADD_FAILURE() << "more than " << maxTriangles << " triangles";
        return vertices;
    }
    for (GLint at = 0; at < used;) {
        // Clipping can give a triangle extra corners, so a mesh that leaves the view also fails
        // here.
        if (buffer[at] != GL_POLYGON_TOKEN || buffer[at + 1] != 3.0f) {
            ADD_FAILURE() << "not a triangle at " << at;
            return vertices;
        }
        for (int corner = 0; corner < 3; ++corner) {
            vertices.push_back(ToWorld(&buffer[at + 2 + corner * kFloatsPerVertex]));
        }
        at += 2 + 3 * kFloatsPerVertex;
    }
    return vertices;
}
