#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int kWidth = ViewerSession::kWidth;
constexpr int kHeight = ViewerSession::kHeight;

class ShippedScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before the session is built, so no viewer starts without a display; the
        // optional allows this late start.
        SKIP_WITHOUT_DISPLAY();
        viewer.emplace(true);
        ASSERT_TRUE(viewer->Window()) << viewer->ErrorOutput();
        window = *viewer->Window();
        ASSERT_EQ(window.width, kWidth);
        ASSERT_EQ(window.height, kHeight);
    }

    std::optional<ViewerSession> viewer;
    XWindow window{};
};

TEST_F(ShippedScene, TexturedTerrainStandsInFrontOfTheGrid) {
    auto shot = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(shot);
    ExpectTerrainInFrontOfTheGrid(*shot);
}

TEST_F(ShippedScene, LowerLeftCornerShowsAChangingFrameRate) {
    ExpectChangingFrameRate(window, viewer->Folder().File("baseFont.tga"));
}

// Started in a folder that holds only its options, the viewer draws the default landscape and
// its text with its own files, from the build's scene folder.
TEST(ViewerOwnFiles, AFolderWithOnlyTheOptionsShowsTheLandscapeAndTheFrameRate) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder nothing;
    ViewerLaunch launch;
    launch.sceneFolder = nothing.Path();
    ViewerSession viewer(launch, true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectTheShippedLandscapeAndFrameRate(*viewer.Window());
    EXPECT_EQ(viewer.ErrorOutput().find("veltra: "), std::string::npos)
        << "no file is missing: " << viewer.ErrorOutput();
}

const std::string kFont = ShippedDataFolder() + "/baseFont.tga";

// A flat map of 4096 x 4096 samples at mesh step 4 (a million patches), big.scene with the
// settings lines `settings`, the shipped texture and `options`.
void WriteBigMap(const TempFolder& folder, const std::string& settings,
                 const std::string& options) {
    const int side = 4096;
    folder.Write("big.raw", std::string(static_cast<std::size_t>(side) * side, '\x40'));
    folder.Write("big.scene", "big.raw 4096 4096 4 Terrain.tga\n" + settings);
    folder.Write("options.txt", options);
    std::filesystem::copy_file(ShippedDataFolder() + "/Terrain.tga", folder.File("Terrain.tga"));
}

// A map of more than 2048 x 2048 samples takes seconds to build: the viewer's first picture
// says it is loading, on the cleared window, until the terrain takes its place.
TEST(ViewerLoading, ABigMapShowsLoadingUntilItsTerrainIsReady) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    WriteBigMap(folder, "", ViewerSession::kOptions);
    const std::string& font = kFont;
    const std::string loading = "Loading big.raw...";
    ViewerProcess viewer(folder.Path(), {"big.scene"});
    std::optional<XWindow> window = FindViewerWindow(kPictureTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    auto shows = [&](const Screenshot& shot) {
        return TextShown(shot, font, 10, kHeight / 2, 20) == loading;
    };
    std::optional<Screenshot> first = PictureWhen(*window, shows, kPictureTimeoutMs);
    ASSERT_TRUE(first) << "no picture said the map is loading";
    PixelTally cleared = TallyPixels(*first, 0, 0, kWidth, kHeight / 2 - 20);
    EXPECT_EQ(cleared.black, cleared.total) << "the text stands on the cleared window";
    std::optional<Screenshot> ready = PictureWhen(
        *window,
        [&](const Screenshot& shot) {
            PixelTally below = TallyPixels(shot, 420, 300, 780, 560);
            return !shows(shot) && below.black < below.total / 2;
        },
        kPictureTimeoutMs);
    EXPECT_TRUE(ready) << "the terrain took the text's place";
    ASSERT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(10000), 0) << viewer.ErrorOutput();
}

// The whole big map in view, from high above with a view depth of 100000: the lod renderer
// draws it fast, the designed one (a million patches a frame) at a frame or two a second on
// llvmpipe. F2 to the designed renderer shows the warning above the frame rate once its first
// whole second has been counted.
TEST(ViewerSlowRenderer, F2ToARendererSlowerThanFiveFramesASecondShowsAWarning) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    WriteBigMap(folder, "renderer lod\nstart-position 2048 3000 -1000\nstart-target 2048 0 2048\n",
                "800 600 100000 24 0");
    ViewerProcess viewer(folder.Path(), {"big.scene"});
    std::optional<XWindow> window = SettledViewerWindow(kPictureTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    ASSERT_TRUE(WaitForFocus(*window, kPictureTimeoutMs));
    ASSERT_TRUE(SettledPicture(*window, kPictureTimeoutMs));
    PressKey("F2");
    const std::string start = "designed renderer: ";
    const std::string end = " a second on this map";
    std::string warning;
    std::optional<Screenshot> warned = PictureWhen(
        *window,
        [&](const Screenshot& shot) {
            warning = TextShown(shot, kFont, 10, 50, 48);
            return warning.rfind(start, 0) == 0;
        },
        60000);
    ASSERT_TRUE(warned) << "no warning; last read: " << warning;
    ASSERT_GT(warning.size(), start.size() + end.size()) << warning;
    EXPECT_EQ(warning.substr(warning.size() - end.size()), end) << warning;
    std::string frames = warning.substr(start.size(), warning.size() - start.size() - end.size());
    EXPECT_TRUE(frames == "1 frame" || (frames.size() == 8 && frames[0] >= '2' &&
                                        frames[0] <= '4' && frames.substr(1) == " frames"))
        << warning;
    ASSERT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(10000), 0) << viewer.ErrorOutput();
}

} // namespace
