#include "app/reference_grid.h"

#include "app/app_context.h"
#include "platform/gl.h"

namespace {

constexpr float kGridExtent = 50.0f;

// The line parallel to the x axis at z = a and the one parallel to the z axis at x = a.
void DrawGridLinePair(float a) {
    glBegin(GL_LINES);
    glVertex3f(-kGridExtent, 0.0f, a);
    glVertex3f(kGridExtent, 0.0f, a);
    glVertex3f(a, 0.0f, -kGridExtent);
    glVertex3f(a, 0.0f, kGridExtent);
    glEnd();
}

} // namespace

void DrawReferenceGrid() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPushAttrib(GL_CURRENT_BIT);
    glColor3ub(0, 255, 0);
    // Whole numbers are exact in single precision, so both edges are drawn.
    for (float a = -kGridExtent; a <= kGridExtent; a += 1.0f) {
        DrawGridLinePair(a);
    }
    glPopAttrib();
    if (appContext.texturing) {
        glEnable(GL_TEXTURE_2D);
    }
    if (appContext.lighting) {
        glEnable(GL_LIGHTING);
    }
}
