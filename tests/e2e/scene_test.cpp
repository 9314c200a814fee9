#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <optional>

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

} // namespace
