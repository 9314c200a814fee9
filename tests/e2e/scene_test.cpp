#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr int kWidth = ViewerSession::kWidth;
constexpr int kHeight = ViewerSession::kHeight;

class ShippedScene : public ::testing::Test {
protected:
    void SetUp() override {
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

} // namespace
