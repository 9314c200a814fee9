#include "view/frustum.h"

#include "platform/gl.h"
#include "tests/support/headless_gl.h"
#include "view/camera.h"
#include "view/start_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Plane {
    float a, b, c, d;
};

void ExpectPlanes(const Frustum& frustum, const std::vector<Plane>& expected, float tolerance,
                  float distanceTolerance) {
    const char* names[6] = {"right", "left", "bottom", "top", "far", "near"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_NEAR(frustum.planes[i][0], expected[i].a, tolerance);
        EXPECT_NEAR(frustum.planes[i][1], expected[i].b, tolerance);
        EXPECT_NEAR(frustum.planes[i][2], expected[i].c, tolerance);
        EXPECT_NEAR(frustum.planes[i][3], expected[i].d, distanceTolerance);
    }
}

float PlaneValue(const float plane[4], const Vector3& point) {
    return plane[0] * point.x + plane[1] * point.y + plane[2] * point.z + plane[3];
}

// A real context, with both matrices reset before each test.
class FrustumTest : public testing::Test {
protected:
    void SetUp() override {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // The viewer's projection for a 640 x 480 window with a view depth of 200.
    void LoadViewerProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 640.0 / 480.0, 1.0, 200.0);
        glMatrixMode(GL_MODELVIEW);
    }

    HeadlessGL gl{640, 480};
    Frustum frustum{};
};

TEST_F(FrustumTest, IdentityMatricesGiveUnitCube) {
    frustum.Extract();
    ExpectPlanes(
        frustum,
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}},
        1e-6f, 1e-6f);
}

// The far plane's normal is the difference of two nearly equal matrix entries, so in single
// precision its distance comes out about 1e-3 short of 200.
TEST_F(FrustumTest, ViewerPerspectivePlanes) {
    LoadViewerProjection();
    frustum.Extract();
    ExpectPlanes(frustum,
                 {{-0.875f, 0, -0.483f, 0},
                  {0.875f, 0, -0.483f, 0},
                  {0, 0.924f, -0.383f, 0},
                  {0, -0.924f, -0.383f, 0},
                  {0, 0, 1, 200},
                  {0, 0, -1, -1}},
                 5e-4f, 2e-3f);
}

TEST_F(FrustumTest, ContainsCubeAgainstUnitCube) {
    frustum.Extract();
    struct Case {
        std::string name;
        float x, y, z, s;
        bool contained;
    };
    const std::vector<Case> cases = {
        {"touching the right plane with four corners", 2, 0, 0, 1, false},
        {"touching the top plane with four corners", 0, 2, 0, 1, false},
        {"reaching just past the right plane", 1.999f, 0, 0, 1, true},
        {"point at the centre", 0, 0, 0, 0, true},
        {"point on the near plane", 0, 0, -1, 0, false},
        {"point just inside the near plane", 0, 0, -0.999f, 0, true},
        {"point just outside the left plane", -1.001f, 0, 0, 0, false},
        {"cube enclosing the frustum", 0, 0, 0, 10, true},
        {"cube beyond the far plane", 0, 0, 5, 1, false},
        {"cube straddling a corner", 1, 1, 1, 0.5f, true},
        {"cube outside the bottom plane", 0.5f, -3, 0.5f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frustum.ContainsCube(c.x, c.y, c.z, c.s), c.contained);
    }
}

// Six copies of one slanted plane that only one corner of the cube can reach: each corner on
// its own keeps the cube, and that corner exactly on the plane does not.
TEST_F(FrustumTest, EveryCornerIsTried) {
    for (int corner = 0; corner < 8; ++corner) {
        SCOPED_TRACE(corner);
        float a = (corner & 1) ? 1.0f : -1.0f;
        float b = (corner & 2) ? 1.0f : -1.0f;
        float c = (corner & 4) ? 1.0f : -1.0f;
        for (float d : {-2.5f, -3.0f}) {
            for (float* plane : frustum.planes) {
                plane[0] = a;
                plane[1] = b;
                plane[2] = c;
                plane[3] = d;
            }
            EXPECT_EQ(frustum.ContainsCube(0.0f, 0.0f, 0.0f, 1.0f), d == -2.5f) << "d " << d;
        }
    }
}

TEST_F(FrustumTest, ContainsCubeInViewerPerspective) {
    LoadViewerProjection();
    frustum.Extract();
    EXPECT_TRUE(frustum.ContainsCube(0, 0, -100, 1));
    EXPECT_TRUE(frustum.ContainsCube(0, 0, 0, 1000));
    EXPECT_FALSE(frustum.ContainsCube(0, 0, -250, 10));
    EXPECT_FALSE(frustum.ContainsCube(0, 0, 5, 2));
    EXPECT_FALSE(frustum.ContainsCube(100, 0, -50, 10));
    // Wholly outside, beside the right edge of the far plane, yet neither of the two planes
    // has all eight corners outside: the test keeps it.
    EXPECT_TRUE(frustum.ContainsCube(118, 0, -206, 7));
}

TEST_F(FrustumTest, PlanesFollowCameraView) {
    LoadViewerProjection();
    Camera camera;
    PlaceAtStartView(camera);
    camera.ApplyView();
    frustum.Extract();

    Vector3 forward = (camera.view - camera.position).Normalized();
    auto along = [&](float distance) {
        return camera.position +
               Vector3(forward.x * distance, forward.y * distance, forward.z * distance);
    };
    const float* nearPlane = frustum.planes[5];
    EXPECT_NEAR(nearPlane[0], forward.x, 1e-4f);
    EXPECT_NEAR(nearPlane[1], forward.y, 1e-4f);
    EXPECT_NEAR(nearPlane[2], forward.z, 1e-4f);
    EXPECT_NEAR(PlaneValue(nearPlane, camera.position), -1.0f, 1e-3f);
    EXPECT_NEAR(PlaneValue(frustum.planes[4], camera.position), 200.0f, 1e-2f);

    Vector3 ahead = along(100.0f);
    Vector3 behind = along(-50.0f);
    EXPECT_TRUE(frustum.ContainsCube(ahead.x, ahead.y, ahead.z, 5.0f));
    EXPECT_FALSE(frustum.ContainsCube(behind.x, behind.y, behind.z, 5.0f));
    EXPECT_FALSE(frustum.ContainsCube(0.0f, 0.0f, 0.0f, 20.0f));
}

// The planes of a terrain drawn with its heights stretched are those OpenGL gives for the view
// with the stretch on the modelview matrix, as the frame draws the terrain.
TEST_F(FrustumTest, StretchedHeightsGiveThePlanesOfTheStretchedModelview) {
    LoadViewerProjection();
    for (float factor : {1.0f, 1.25f, 3.0f, 0.4f}) {
        SCOPED_TRACE(factor);
        glLoadIdentity();
        gluLookAt(10.0, 80.0, 120.0, 40.0, 5.0, 20.0, 0.0, 1.0, 0.0);
        frustum.Extract();
        Frustum stretched = frustum.InStretchedHeights(factor);
        glScalef(1.0f, factor, 1.0f);
        Frustum byOpenGl{};
        byOpenGl.Extract();
        std::vector<Plane> expected;
        for (const auto& p : byOpenGl.planes) {
            expected.push_back({p[0], p[1], p[2], p[3]});
        }
        ExpectPlanes(stretched, expected, 1e-4f, 2e-3f);
    }
}

} // namespace
