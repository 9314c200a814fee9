#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// The frame rate's corner changes from frame to frame; the rest of a still view does not.
constexpr PictureArea kFrameRateCorner{0, 560, 200, 600};

// The viewer with the shipped scene, its window focused and its start view drawn.
struct FocusedViewer {
    ViewerSession session{true};
    std::optional<Screenshot> start;

    bool Ready() {
        if (!session.Window() || !WaitForFocus(*session.Window(), kPictureTimeoutMs)) {
            return false;
        }
        start = SettledPicture(*session.Window(), kPictureTimeoutMs);
        return start.has_value();
    }
};

// R three times stretches the terrain's heights (x1.95); Home brings back the start view's
// picture.
TEST(ViewerControls, TheVerticalScaleKeysChangeThePictureAndHomeRestoresIt) {
    SKIP_WITHOUT_DISPLAY();
    FocusedViewer viewer;
    ASSERT_TRUE(viewer.Ready()) << viewer.session.ErrorOutput();
    const XWindow& window = *viewer.session.Window();
    PressKey("r r r");
    auto stretched = ChangedPicture(window, *viewer.start, kPictureTimeoutMs);
    ASSERT_TRUE(stretched) << "the picture did not change";
    auto settled = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(settled);
    EXPECT_GT(ShareOfDifferingPixels(*viewer.start, *settled, 24, kFrameRateCorner), 0.02);
    PressKey("Home");
    bool restored = WaitFor(
        [&] {
            auto now = TakeScreenshot(window);
            return now && ShareOfDifferingPixels(*viewer.start, *now, 8, kFrameRateCorner) < 0.001;
        },
        kPictureTimeoutMs);
    EXPECT_TRUE(restored) << "Home did not bring back the start view's picture";
}

// Orbiting, a mouse move takes the eye round the ground point at the centre of the picture:
// the picture turns, and the middle of it still shows that point.
TEST(ViewerControls, TheOrbitKeyAndTheMouseMoveAroundThePointAtTheCentre) {
    SKIP_WITHOUT_DISPLAY();
    FocusedViewer viewer;
    ASSERT_TRUE(viewer.Ready()) << viewer.session.ErrorOutput();
    const XWindow& window = *viewer.session.Window();
    PressKey("o");
    MoveMouseBy(60, 0);
    ASSERT_TRUE(MouseArrivesAt(ClientCentre(window), kPictureTimeoutMs))
        << "no frame took the mouse move";
    auto turned = ChangedPicture(window, *viewer.start, kPictureTimeoutMs);
    ASSERT_TRUE(turned) << "the view did not change";
    auto settled = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(settled);
    EXPECT_GT(ShareOfDifferingPixels(*viewer.start, *settled, 24, kFrameRateCorner), 0.05);
    const PictureArea middle{395, 295, 405, 305};
    EXPECT_LT(ShareOfDifferingPixelsWithin(*viewer.start, *settled, 24, middle), 0.2)
        << "the point at the centre moved";
}

// The valley scene (x and z from 0 to 248) with `settings` after its items, in a folder of its
// own.
struct ValleyRun {
    TempFolder scene;
    std::unique_ptr<ViewerSession> session;

    explicit ValleyRun(const std::string& settings) {
        CopySceneFiles(ShippedDataFolder(), scene.Path());
        scene.Write("edge.scene", "Valley.raw 512 512 8 Valley.tga\n" + settings);
        ViewerLaunch launch;
        launch.arguments = {"edge.scene"};
        launch.sceneFolder = scene.Path();
        session = std::make_unique<ViewerSession>(launch, true);
    }

    std::optional<Screenshot> Picture() const {
        if (!session->Window()) {
            return std::nullopt;
        }
        return SettledPicture(*session->Window(), kPictureTimeoutMs);
    }
};

// Beside the map's east edge, low and looking back across it: with the ground clearance the
// camera stands on the floor the edge's ground gives it, above the map, and sees another
// picture than without it, from below the edge.
TEST(ViewerControls, WithTheGroundClearanceTheFloorOffTheMapIsTheEdgesGround) {
    SKIP_WITHOUT_DISPLAY();
    const std::string view = "start-position 300 1 124\nstart-target 200 1 124\n";
    // One viewer at a time: the sessions find their window by its title.
    auto pictureOf = [](const std::string& settings) {
        ValleyRun run(settings);
        auto picture = run.Picture();
        EXPECT_TRUE(picture) << run.session->ErrorOutput();
        return picture;
    };
    auto onTheFloor = pictureOf(view + "ground-clearance 5\n");
    ASSERT_TRUE(onTheFloor);
    auto belowTheEdge = pictureOf(view);
    ASSERT_TRUE(belowTheEdge);
    EXPECT_GT(ShareOfDifferingPixels(*onTheFloor, *belowTheEdge, 24, kFrameRateCorner), 0.1);
}

// A start view beside the map looking away from it is moved onto the map's edge, and standard
// error says so, naming the scene file's line and the new eye.
TEST(ViewerControls, AStartViewBesideTheMapLookingAwayIsMovedOntoItsEdge) {
    SKIP_WITHOUT_DISPLAY();
    ValleyRun away("start-position 300 60 124\nstart-target 400 40 124\n");
    ASSERT_TRUE(away.session->Window()) << away.session->ErrorOutput();
    const std::string expected =
        "veltra: edge.scene line 2: start-position puts the start view beside the map, looking "
        "where none of it is; the eye is moved onto the map's edge, to x 248 y 60 z 124, and the "
        "point it looks at with it";
    EXPECT_TRUE(
        WaitFor([&] { return away.session->ErrorOutput().find(expected) != std::string::npos; },
                kPictureTimeoutMs))
        << away.session->ErrorOutput();
}

} // namespace
