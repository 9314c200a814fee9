#include "view/camera.h"
#include "view/orbit.h"
#include "view/vertical_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

float Distance(const Vector3& a, const Vector3& b) {
    return (a - b).Length();
}

// The compass angle of the eye round the point, in radians from +z towards +x.
float AngleRound(const Vector3& eye, const Vector3& centre) {
    return std::atan2(eye.x - centre.x, eye.z - centre.z);
}

float ElevationOver(const Vector3& eye, const Vector3& centre) {
    Vector3 offset = eye - centre;
    return std::atan2(offset.y, std::hypot(offset.x, offset.z));
}

// The eye goes round the point at its distance: yaw turns it about the vertical, tilt raises
// it, and the elevation stops at 89 degrees either way.
TEST(Orbit, TurnsKeepTheDistanceAndStopShortOfTheVertical) {
    const Vector3 centre(10.0f, 5.0f, -20.0f);
    const Vector3 eye(10.0f, 5.0f + 30.0f, -20.0f + 40.0f);
    const float start = ElevationOver(eye, centre);
    struct Case {
        const char* name;
        float yaw;
        float tilt;
        float angle;
        float elevation;
    };
    const std::vector<Case> cases = {
        {"still", 0.0f, 0.0f, 0.0f, start},
        {"a quarter turn", 0.5f * kPiFloat, 0.0f, 0.5f * kPiFloat, start},
        {"back the other way", -0.25f, 0.0f, -0.25f, start},
        {"raised", 0.0f, 0.2f, 0.0f, start + 0.2f},
        {"lowered below the point", 0.3f, -1.0f, 0.3f, start - 1.0f},
        {"not over the top", 0.0f, 2.0f, 0.0f, kMaxViewElevation},
        {"not under the bottom", 0.0f, -3.0f, 0.0f, -kMaxViewElevation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 turned = OrbitTurn(eye, centre, c.yaw, c.tilt);
        EXPECT_NEAR(Distance(turned, centre), 50.0f, 1e-3f);
        EXPECT_NEAR(AngleRound(turned, centre), c.angle, 1e-4f);
        EXPECT_NEAR(ElevationOver(turned, centre), c.elevation, 1e-4f);
    }
    // An eye on the point has nowhere to turn.
    Vector3 on = OrbitTurn(centre, centre, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(on.x, centre.x);
    EXPECT_FLOAT_EQ(on.y, centre.y);
    EXPECT_FLOAT_EQ(on.z, centre.z);
}

// The same turn taken by the mouse in flight and round a point turns the view alike.
TEST(Orbit, AYawTurnsTheViewAsAFlyingViewTurns) {
    const Vector3 centre(0.0f, 0.0f, 0.0f);
    const Vector3 eye(0.0f, 20.0f, 60.0f);
    Camera flying;
    flying.Place(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0, 1, 0);
    flying.RotateView(0.4f, 0.0f, 1.0f, 0.0f);
    Vector3 flown = (flying.view - flying.position).Normalized();
    Vector3 orbited = (centre - OrbitTurn(eye, centre, 0.4f, 0.0f)).Normalized();
    EXPECT_NEAR(std::atan2(flown.x, flown.z), std::atan2(orbited.x, orbited.z), 1e-4f);
}

// Each notch away takes the eye a fifth of its distance nearer along its line to the point,
// each towards takes it as far again, from kNearestOrbit to the farthest given.
TEST(Orbit, WheelNotchesChangeTheDistanceWithinItsBounds) {
    const Vector3 centre(4.0f, 2.0f, 8.0f);
    const Vector3 eye(4.0f, 2.0f + 60.0f, 8.0f + 80.0f);
    struct Case {
        int notches;
        float distance;
    };
    const std::vector<Case> cases = {
        {0, 100.0f},     {1, 80.0f},    {2, 64.0f},          {-1, 125.0f},
        {-3, 195.3125f}, {-20, 500.0f}, {40, kNearestOrbit}, {-1000, 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        Vector3 zoomed = OrbitZoom(eye, centre, c.notches, 500.0f);
        EXPECT_NEAR(Distance(zoomed, centre), c.distance, 1e-2f);
        // Along the same line: the elevation and the angle round stay.
        EXPECT_NEAR(ElevationOver(zoomed, centre), ElevationOver(eye, centre), 1e-5f);
        EXPECT_NEAR(AngleRound(zoomed, centre), AngleRound(eye, centre), 1e-5f);
    }
}

// The factor goes in steps of 1.25 up to ten each way, and back to exactly 1; each step gives
// the ratio it made, 1 when a limit stopped it.
TEST(VerticalScaleTest, StepsWithinTheLimitsAndBackToExactlyOne) {
    struct Case {
        const char* name;
        std::vector<int> changes;
        int steps;
        float lastRatio;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0, 1.0f},
        {"one up", {1}, 1, 1.25f},
        {"two down", {-1, -1}, -2, 0.8f},
        {"up and down again", {1, 1, 1, -1, -1, -1}, 0, 0.8f},
        {"stops at the top", {9, 1, 1}, 10, 1.0f},
        {"stops at the bottom", {-30}, -10, static_cast<float>(std::pow(0.8, 10))},
        {"past the bottom", {-10, -1}, -10, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalScale scale;
        float ratio = 1.0f;
        for (int change : c.changes) {
            ratio = scale.Step(change);
        }
        EXPECT_EQ(scale.steps, c.steps);
        EXPECT_NEAR(ratio, c.lastRatio, 1e-5f);
        EXPECT_NEAR(scale.Factor(), std::pow(1.25, c.steps), 1e-5 * std::pow(1.25, c.steps));
    }
    VerticalScale back;
    back.Step(3);
    back.Step(-3);
    EXPECT_EQ(back.Factor(), 1.0f);
    EXPECT_NEAR(VerticalScale{10}.Factor(), 9.313f, 1e-3f);
    EXPECT_NEAR(VerticalScale{-10}.Factor(), 0.1074f, 1e-4f);
}

} // namespace
