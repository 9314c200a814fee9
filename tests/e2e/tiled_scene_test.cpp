#include "tests/e2e/tiled_scene_folder.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ViewerLaunch LaunchScene(const TiledSceneFolder& scenes, const std::string& scene) {
    ViewerLaunch launch;
    launch.arguments = {scene};
    launch.sceneFolder = scenes.Path();
    return launch;
}

} // namespace

// The tiled scene's picture is the single map's as the lod renderer draws it, within the
// renderers' tolerance, once its finest tiles have come; F2 keeps the lod renderer and says why.
TEST(ViewerTiledScene, DrawsTheSinglemapsPictureAndF2SaysOnlyTheLodRendererDrawsIt) {
    SKIP_WITHOUT_DISPLAY();
    TiledSceneFolder scenes;
    std::optional<Screenshot> single;
    {
        ViewerSession viewer(LaunchScene(scenes, "single.scene"), true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        single = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
        ASSERT_TRUE(single);
        // Ground in every pixel between the overlays: nothing of the background.
        EXPECT_EQ(BackgroundPixels(*single), 0);
        EXPECT_EQ(viewer.ErrorOutput(), "");
    }
    ViewerSession viewer(LaunchScene(scenes, "tiled.scene"), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    // The tiles come over a few frames; the picture holds still once they all have.
    std::optional<Screenshot> tiled = StillPictureWhen(
        *viewer.Window(),
        [&](const Screenshot& shot) { return DifferingShare(*single, shot) < 0.001; },
        kPictureTimeoutMs);
    ASSERT_TRUE(tiled) << viewer.ErrorOutput();
    EXPECT_EQ(viewer.ErrorOutput(), "");
    ASSERT_TRUE(WaitForFocus(*viewer.Window(), kPictureTimeoutMs));
    PressKey("F2");
    const std::string said = "veltra: a tiled scene is drawn by the lod renderer only; it stays.\n";
    EXPECT_TRUE(WaitFor([&] { return viewer.ErrorOutput() == said; }, kPictureTimeoutMs))
        << viewer.ErrorOutput();
    std::optional<Screenshot> after = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    ASSERT_TRUE(after);
    EXPECT_LT(DifferingShare(*single, *after), 0.001);
}

// A scene whose numbers are not its heights file's size is refused with the reason, and the
// viewer goes on without terrain.
TEST(ViewerTiledScene, ASceneOfAnotherSizeIsRefusedWithTheFilesSize) {
    SKIP_WITHOUT_DISPLAY();
    TiledSceneFolder scenes;
    scenes.Write("wrong.scene", "heights.tif 1000 1024 2 colours.tif\n");
    ViewerSession viewer(LaunchScene(scenes, "wrong.scene"), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const std::string refused =
        "veltra: heightmap \"heights.tif\": holds 1024 x 1024 samples where "
        "the scene says 1000 x 1024; no terrain is drawn\n";
    EXPECT_TRUE(WaitFor([&] { return viewer.ErrorOutput().find(refused) == 0; }, kPictureTimeoutMs))
        << viewer.ErrorOutput();
}
