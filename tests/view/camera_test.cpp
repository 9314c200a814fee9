#include "view/camera.h"

#include "platform/scripted/platform_script.h"
#include "platform/window.h"
#include "view/angles.h"
#include "view/move_interval.h"
#include "view/start_view.h"
#include "view/view_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kCentreX = 320;
constexpr int kCentreY = 240;

// Angle of the view direction about the world's vertical, measured from +z towards +x.
float Heading(const Vector3& direction) {
    return std::atan2(direction.x, direction.z);
}

// Angle of the view direction above the horizon.
float Elevation(const Vector3& direction) {
    return std::atan2(direction.y, std::hypot(direction.x, direction.z));
}

// The difference of two angles, brought into (-pi, pi].
float AngleBetween(float from, float to) {
    return std::remainder(to - from, 2.0f * kPiFloat);
}

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectFinite(const Vector3& v) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
        << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// A scripted window whose client area is `width` x `height`.
PlatformWindow* OpenWindow(int width, int height) {
    return PlatformOpenWindow(
        WindowRequest{"CameraTest", "CameraTest", width, height, false, {24, 24, true}}, nullptr);
}

// The camera as the scene places it, at the start view, and the window its mouse look holds
// the cursor in.
class CameraTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPlatformScript();
        ResetViewGlobals();
        PlaceAtStartView(camera);
        window = OpenWindow(kWindowWidth, kWindowHeight);
        ASSERT_NE(window, nullptr);
    }

    void PutCursor(int dx, int dy) { Script().cursor = {kCentreX + dx, kCentreY + dy}; }

    Vector3 Direction() const { return camera.view - camera.position; }

    // Turns the camera by the cursor's offset and checks the pitch accumulator, the turn about
    // the vertical and the tilt against the horizon; returns the view direction before.
    Vector3 ExpectMouseLookTurn(float accumulator, float yaw, float tilt) {
        Vector3 before = Direction();
        camera.MouseLook(window);
        Vector3 after = Direction();
        EXPECT_NEAR(pitchAccumulator, accumulator, 1e-6f);
        EXPECT_NEAR(AngleBetween(Heading(before), Heading(after)), yaw, 1e-4f);
        EXPECT_NEAR(Elevation(after) - Elevation(before), tilt, 1e-4f);
        return before;
    }

    Camera camera;
    PlatformWindow* window = nullptr;
};

TEST_F(CameraTest, ConstructionValues) {
    Camera fresh;
    EXPECT_EQ(fresh.speed, 50.0f);
    ExpectVector(fresh.position, {0, 0, 0}, 0.0f);
    ExpectVector(fresh.view, {0, 1, 0.5f}, 0.0f);
    ExpectVector(fresh.up, {0, 0, 1}, 0.0f);
    ExpectVector(fresh.strafe, {0, 0, 0}, 0.0f);
}

TEST_F(CameraTest, MouseLookTurnsByCursorOffsetWithinPitchBound) {
    struct Case {
        std::string name;
        float startAccumulator;
        int dx; // cursor offset from the centre point, pixels; +x right, +y down
        int dy;
        float accumulator;
        float yaw;  // expected heading change, radians
        float tilt; // expected elevation change, radians
    };
    const std::vector<Case> cases = {
        {"right 10 turns right, pitch 0", 0.0f, 10, 0, 0.0f, -0.02f, 0.0f},
        {"up 600 left 50 clamps and only turns left", 0.0f, -50, -600, -1.0f, 0.1f, 0.0f},
        {"down 100 from the clamp tilts down", -1.0f, 0, 100, -0.8f, 0.0f, -0.2f},
        {"down 600 clamps at the upper bound", 0.0f, 0, 600, 1.0f, 0.0f, 0.0f},
        {"up 500 reaches the bound exactly and tilts", 0.0f, 0, -500, -1.0f, 0.0f, 1.0f},
        {"down 100 reaches the upper bound exactly and tilts", 0.8f, 0, 100, 1.0f, 0.0f, -0.2f},
        {"past the bound drops the whole pitch", 0.9f, 0, 60, 1.0f, 0.0f, 0.0f},
        {"at the bound one more pixel tilts nothing", -1.0f, 3, -1, -1.0f, -0.006f, 0.0f},
        {"up 50 right 25", 0.2f, 25, -50, 0.1f, -0.05f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        pitchAccumulator = c.startAccumulator;
        PutCursor(c.dx, c.dy);
        Vector3 before = ExpectMouseLookTurn(c.accumulator, c.yaw, c.tilt);
        EXPECT_NEAR(Direction().Length(), before.Length(), 1e-3f);
        ExpectVector(camera.position, StartEye(), 0.0f);
        ASSERT_EQ(Script().cursorMoves.size(), 1u);
        EXPECT_EQ(Script().cursorMoves[0].x, kCentreX);
        EXPECT_EQ(Script().cursorMoves[0].y, kCentreY);
    }
}

// The sensitivity scales both turns; inverted, the cursor above the centre tilts the view
// down and raises the accumulator. At sensitivity 1 the turn is the designed one exactly.
TEST_F(CameraTest, MouseSettingsScaleAndInvertTheTurn) {
    struct Case {
        std::string name;
        float sensitivity;
        bool invert;
        int dx;
        int dy;
        float accumulator;
        float yaw;
        float tilt;
    };
    const std::vector<Case> cases = {
        {"twice as sensitive", 2.0f, false, 10, -50, -0.2f, -0.04f, 0.2f},
        {"half as sensitive", 0.5f, false, -40, 0, 0.0f, 0.04f, 0.0f},
        {"inverted: up tilts down", 1.0f, true, 0, -50, 0.1f, 0.0f, -0.1f},
        {"inverted and sensitive: down tilts up", 3.0f, true, 5, 20, -0.12f, -0.03f, 0.12f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        camera.mouseSensitivity = c.sensitivity;
        camera.invertMouse = c.invert;
        PutCursor(c.dx, c.dy);
        ExpectMouseLookTurn(c.accumulator, c.yaw, c.tilt);
    }
}

TEST_F(CameraTest, ClampedPitchThenPitchBackTiltsFromStartTilt) {
    float startElevation = Elevation(Direction());
    float startHeading = Heading(Direction());
    PutCursor(-50, -600);
    camera.MouseLook(window);
    PutCursor(0, 100);
    camera.MouseLook(window);

    EXPECT_NEAR(pitchAccumulator, -0.8f, 1e-6f);
    EXPECT_NEAR(Elevation(Direction()) - startElevation, -0.2f, 1e-4f);
    EXPECT_NEAR(AngleBetween(startHeading, Heading(Direction())), 0.1f, 1e-4f);
}

// However the mouse moves within the pitch bound, the view stops short of the vertical: it
// keeps its heading instead of flipping round, and it stays as far from the eye as before.
TEST_F(CameraTest, PitchNeverCarriesTheViewPastTheVertical) {
    struct Case {
        std::string name;
        float startElevation; // radians; the scene's start looks about 1.13 below the horizon
        int frames;
        int dy; // cursor offset each frame, pixels; +y is down
    };
    const std::vector<Case> cases = {
        {"start-up view, 240 pixels down in one motion", -1.1309f, 1, 240},
        {"start-up view, 240 pixels down over 24 frames", -1.1309f, 24, 10},
        {"start-up view, 500 pixels down over 50 frames", -1.1309f, 50, 10},
        {"steep upward view, 250 pixels up", 1.2f, 5, -50},
    };
    const float limit = 89.0f * kPiFloat / 180.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Vector3 start(0.0f, 281.0f * std::sin(c.startElevation),
                      -281.0f * std::cos(c.startElevation));
        Vector3 eye = StartEye();
        camera.Place(eye.x, eye.y, eye.z, eye.x + start.x, eye.y + start.y, eye.z + start.z, 0.0f,
                     1.0f, 0.0f);
        float heading = Heading(Direction());
        for (int frame = 0; frame < c.frames; ++frame) {
            PutCursor(0, c.dy);
            camera.MouseLook(window);
            EXPECT_NEAR(AngleBetween(heading, Heading(Direction())), 0.0f, 1e-3f)
                << "frame " << frame;
            EXPECT_LE(std::fabs(Elevation(Direction())), limit + 1e-4f) << "frame " << frame;
        }
        EXPECT_NEAR(std::fabs(Elevation(Direction())), limit, 1e-3f) << "stops at the limit";
        EXPECT_NEAR(Direction().Length(), 281.0f, 0.05f);
    }
}

TEST_F(CameraTest, YawTurnsAboutWorldVerticalNotUp) {
    camera.Place(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -10.0f, 0.6f, 0.8f, 0.0f);
    PutCursor(-50, 0);
    camera.MouseLook(window);

    EXPECT_NEAR(camera.view.y, 0.0f, 1e-5f);
    EXPECT_NEAR(AngleBetween(kPiFloat, Heading(Direction())), 0.1f, 1e-4f);
    EXPECT_NEAR(Direction().Length(), 10.0f, 1e-4f);
}

TEST_F(CameraTest, CursorAtCentreChangesNothing) {
    pitchAccumulator = 0.3f;
    PutCursor(0, 0);
    camera.MouseLook(window);

    ExpectVector(camera.view, {0, 0, 0}, 0.0f);
    EXPECT_EQ(pitchAccumulator, 0.3f);
    EXPECT_TRUE(Script().cursorMoves.empty());
}

TEST_F(CameraTest, CentreIsIntegerHalfOfTheClientSize) {
    PlatformWindow* odd = OpenWindow(641, 481);
    ASSERT_NE(odd, nullptr);
    Script().cursor = {320, 240};
    camera.MouseLook(odd);
    EXPECT_TRUE(Script().cursorMoves.empty());
    ExpectVector(camera.view, {0, 0, 0}, 0.0f);

    Script().cursor = {321, 240};
    camera.MouseLook(odd);
    ASSERT_EQ(Script().cursorMoves.size(), 1u);
    EXPECT_EQ(Script().cursorMoves[0].x, 320);
    EXPECT_EQ(Script().cursorMoves[0].y, 240);
}

TEST_F(CameraTest, UnreadableCursorSkipsMouseLook) {
    Script().cursorReadable = false;
    PutCursor(100, -100);
    camera.MouseLook(window);

    ExpectVector(camera.view, {0, 0, 0}, 0.0f);
    EXPECT_EQ(pitchAccumulator, 0.0f);
    EXPECT_TRUE(Script().cursorMoves.empty());
}

TEST_F(CameraTest, KeysMoveBySpeedTimesInterval) {
    const Vector3 forward = Direction().Normalized();
    struct Case {
        std::string name;
        std::vector<Key> keys;
        Vector3 step;
    };
    const std::vector<Case> cases = {
        {"W", {Key::W}, forward},
        {"Up", {Key::Up}, forward},
        {"W and Up move once", {Key::W, Key::Up}, forward},
        {"S", {Key::S}, Vector3() - forward},
        {"Down", {Key::Down}, Vector3() - forward},
        {"D", {Key::D}, {1, 0, 0}},
        {"Right", {Key::Right}, {1, 0, 0}},
        {"A", {Key::A}, {-1, 0, 0}},
        {"Left and A move once", {Key::Left, Key::A}, {-1, 0, 0}},
        {"W and S cancel", {Key::W, Key::S}, {0, 0, 0}},
        {"A and D cancel", {Key::A, Key::D}, {0, 0, 0}},
        {"E rises", {Key::E}, {0, 1, 0}},
        {"Space rises", {Key::Space}, {0, 1, 0}},
        {"E and Space rise once", {Key::E, Key::Space}, {0, 1, 0}},
        {"Q sinks", {Key::Q}, {0, -1, 0}},
        {"C sinks", {Key::C}, {0, -1, 0}},
        {"E and Q cancel", {Key::E, Key::Q}, {0, 0, 0}},
        {"W and E", {Key::W, Key::E}, forward + Vector3(0, 1, 0)},
        {"none", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        camera.strafe = {1, 0, 0};
        moveInterval = 0.02f;
        Script().heldKeys = c.keys;

        camera.KeyboardMove();

        ExpectVector(camera.position, StartEye() + c.step, 1e-4f);
        ExpectVector(camera.view, c.step, 1e-4f);
    }
}

TEST_F(CameraTest, StrafeKeepsHeightWhenSidewaysDirectionLeans) {
    // With `up` leaning, the sideways direction has a vertical part; strafing ignores it.
    camera.Place(10.0f, 50.0f, 10.0f, 11.0f, 49.0f, 10.0f, 0.0f, 0.7071068f, 0.7071068f);
    moveInterval = 0.02f;
    Script().heldKeys = {Key::D};
    PutCursor(0, 0);

    camera.UpdateFromInput(window);

    ASSERT_GT(std::fabs(camera.strafe.y), 0.5f);
    EXPECT_NEAR(camera.strafe.Length(), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.position.y, 50.0f);
    EXPECT_FLOAT_EQ(camera.view.y, 49.0f);
    EXPECT_NEAR(camera.position.x, 10.0f + camera.strafe.x, 1e-5f);
    EXPECT_NEAR(camera.position.z, 10.0f + camera.strafe.z, 1e-5f);
    EXPECT_NEAR(camera.view.x, 11.0f + camera.strafe.x, 1e-5f);
    EXPECT_NEAR(camera.view.z, 10.0f + camera.strafe.z, 1e-5f);
}

TEST_F(CameraTest, FirstStrafeFromSceneStartPointsRight) {
    PutCursor(0, 0);
    camera.UpdateFromInput(window);
    ExpectVector(camera.strafe, {1, 0, 0}, 1e-6f);
}

// The update strafes along the sideways direction taken before the mouse turns the view and
// moves by the interval of the previous frame; only then is the new interval measured.
TEST_F(CameraTest, UpdateOrderStrafeMouseKeysInterval) {
    moveInterval = 0.02f;
    lastMoveTime = 5000u;
    Script().clock = 5040u;
    Script().heldKeys = {Key::D};
    PutCursor(200, 0);

    camera.UpdateFromInput(window);

    ExpectVector(camera.strafe, {1, 0, 0}, 1e-6f);
    ExpectVector(camera.position, {1, 255, 120}, 1e-5f);
    EXPECT_NEAR(AngleBetween(kPiFloat, Heading(Direction())), -0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(moveInterval, 0.04f);
}

TEST_F(CameraTest, FirstTwoFramesDoNotMove) {
    Script().heldKeys = {Key::W};
    Script().clockReadings = {7000u, 7020u, 7040u};
    PutCursor(0, 0);

    camera.UpdateFromInput(window);
    camera.UpdateFromInput(window);
    ExpectVector(camera.position, StartEye(), 0.0f);

    camera.UpdateFromInput(window);
    EXPECT_NEAR((camera.position - StartEye()).Length(), 1.0f, 1e-4f);
}

// Looking straight along `up` leaves no sideways direction and no pitch axis: strafing and
// pitching do nothing there, and no NaN reaches the camera.
TEST_F(CameraTest, ViewAlongUpStaysFinite) {
    struct Case {
        std::string name;
        float viewY;
    };
    const std::vector<Case> cases = {{"straight down", 0.0f}, {"straight up", 200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        camera.Place(5.0f, 100.0f, 5.0f, 5.0f, c.viewY, 5.0f, 0.0f, 1.0f, 0.0f);
        moveInterval = 0.02f;
        Script().heldKeys = {Key::A};
        PutCursor(30, -40);

        camera.UpdateFromInput(window);

        ExpectFinite(camera.strafe);
        ExpectFinite(camera.position);
        ExpectFinite(camera.view);
        ExpectVector(camera.position, {5, 100, 5}, 0.0f);
        ExpectVector(camera.view, {5, c.viewY, 5}, 1e-5f);
        EXPECT_NEAR(pitchAccumulator, -0.08f, 1e-6f);
    }
}

TEST_F(CameraTest, MoveForwardWithViewAtEyeStaysPut) {
    camera.Place(1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f);
    camera.MoveForward(5.0f);
    ExpectVector(camera.position, {1, 2, 3}, 0.0f);
    ExpectVector(camera.view, {1, 2, 3}, 0.0f);
}

TEST_F(CameraTest, RotateViewTurnsAboutAxisThroughPosition) {
    camera.Place(1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    camera.RotateView(kPiFloat / 2.0f, 1.0f, 0.0f, 0.0f);
    // (0, 0, -2) turned a quarter about +x is (0, 2, 0).
    ExpectVector(camera.view, {1, 4, 3}, 1e-5f);
    ExpectVector(camera.position, {1, 2, 3}, 0.0f);
}

// The viewer starts above the grid's near edge looking down at the origin, 281 units away, so
// that the default view depth of 200 ends before the grid.
TEST(StartView, IsAboveTheOriginLookingAtItWithYUp) {
    Camera camera;
    PlaceAtStartView(camera);
    ExpectVector(camera.position, {0, 255, 120}, 0.0f);
    ExpectVector(camera.view, {0, 0, 0}, 0.0f);
    ExpectVector(camera.up, {0, 1, 0}, 0.0f);
    EXPECT_NEAR((camera.view - camera.position).Length(), 281.8f, 0.1f);
}

} // namespace
