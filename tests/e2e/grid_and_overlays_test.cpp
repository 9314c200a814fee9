#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// The valley scene with `settings` after its items, in a folder of its own, in an 800 x 600
// window, focused once its picture has settled.
struct SceneRun {
    TempFolder scene;
    std::unique_ptr<ViewerSession> session;
    std::optional<Screenshot> start;

    explicit SceneRun(const std::string& settings) {
        CopySceneFiles(ShippedDataFolder(), scene.Path());
        scene.Write("valley.scene", "Valley.raw 512 512 8 Valley.tga\n" + settings);
        ViewerLaunch launch;
        launch.arguments = {"valley.scene"};
        launch.sceneFolder = scene.Path();
        session = std::make_unique<ViewerSession>(launch, true);
        if (session->Window() && WaitForFocus(*session->Window(), kPictureTimeoutMs)) {
            start = SettledPicture(*session->Window(), kPictureTimeoutMs);
        }
    }

    // The picture once `key` has been drawn and the picture holds still.
    std::optional<Screenshot> After(const std::string& key) {
        PressKey(key);
        if (!ChangedPicture(*session->Window(), *start, kPictureTimeoutMs)) {
            return std::nullopt;
        }
        return SettledPicture(*session->Window(), kPictureTimeoutMs);
    }
};

// The designed start view over the valley shows the green reference grid at the origin;
// grid off leaves it out. One viewer at a time: each is found by its window's title.
TEST(ViewerGrid, GridOffLeavesOutTheReferenceGrid) {
    SKIP_WITHOUT_DISPLAY();
    {
        SceneRun designed("");
        ASSERT_TRUE(designed.start) << designed.session->ErrorOutput();
        EXPECT_GT(RowsWithGrid(*designed.start), 50);
    }
    SceneRun without("grid off\n");
    ASSERT_TRUE(without.start) << without.session->ErrorOutput();
    EXPECT_EQ(RowsWithGrid(*without.start), 0);
}

// The top of the window, where the F3 line is, away from the frame rate at the bottom.
constexpr PictureArea kTopOfTheWindow{0, 0, ViewerSession::kWidth, 120};

// Far from the map at four-digit numbers, over the sky: the F3 line stays inside the
// 800-pixel window's margin of 10, in a second row below the first.
TEST(ViewerOverlays, TheF3LineStaysInsideAnEightHundredPixelWindow) {
    SKIP_WITHOUT_DISPLAY();
    SceneRun far("start-position 1234 1234 1234\nstart-target 1000 1200 1000\nspeed 1000\n"
                 "sky on\n");
    ASSERT_TRUE(far.start) << far.session->ErrorOutput();
    PressKey("F3");
    const Screenshot& start = *far.start;
    auto shown = StillPictureWhen(
        *far.session->Window(),
        [&start](const Screenshot& shot) {
            return CompareBrightness(start, shot, kTopOfTheWindow).brighter.right > 0;
        },
        kPictureTimeoutMs);
    ASSERT_TRUE(shown) << "F3 was not drawn";
    PictureArea text = CompareBrightness(start, *shown, kTopOfTheWindow).brighter;
    EXPECT_LE(text.right, ViewerSession::kWidth - 10) << "the line runs off the window";
    // A row is 16 pixels, the next 20 below, from 10 below the top.
    EXPECT_GT(text.bottom, 10 + 20 + 16 - 2) << "the line fits one row";
}

// F1's panel over the terrain and the sky: its text lies inside the backdrop that darkens the
// picture.
TEST(ViewerOverlays, TheF1PanelsTextStaysInsideItsBackdrop) {
    SKIP_WITHOUT_DISPLAY();
    SceneRun valley("sky on\n");
    ASSERT_TRUE(valley.start) << valley.session->ErrorOutput();
    auto panel = valley.After("F1");
    ASSERT_TRUE(panel) << "F1 was not drawn";
    // The middle of the window, away from the frame rate at the bottom and the hint at the top.
    const PictureArea middle{0, 40, ViewerSession::kWidth, ViewerSession::kHeight - 40};
    BrightnessChanges changes = CompareBrightness(*valley.start, *panel, middle);
    ASSERT_GT(changes.brighter.right, 0) << "no text";
    ASSERT_GT(changes.darker.right, 0) << "no backdrop";
    EXPECT_GT(changes.brighter.left, changes.darker.left);
    EXPECT_LT(changes.brighter.right, changes.darker.right) << "the text sticks out";
    EXPECT_GT(changes.brighter.top, changes.darker.top);
    EXPECT_LT(changes.brighter.bottom, changes.darker.bottom);
}

} // namespace
