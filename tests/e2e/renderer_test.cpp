#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kWidth = ViewerSession::kWidth;
constexpr int kHeight = ViewerSession::kHeight;

// The overlay line above the frame rate: overlay rows 30 to 46 of 600 from the bottom, as far
// as its text reaches; at the start-up view the terrain lies to the right of it.
PixelTally LodLine(const Screenshot& shot) {
    return TallyPixels(shot, 0, kHeight - 50, 390, kHeight - 28);
}

bool ShowsLodLine(const Screenshot& shot) {
    PixelTally line = LodLine(shot);
    return line.black < line.total;
}

// The share of pixels above the overlay lines whose colour differs clearly.
double DifferingShare(const Screenshot& a, const Screenshot& b) {
    int differing = 0;
    int total = 0;
    for (int y = 0; y < kHeight - 60; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ++total;
            if (std::abs(a.Red(x, y) - b.Red(x, y)) > 48 ||
                std::abs(a.Green(x, y) - b.Green(x, y)) > 48 ||
                std::abs(a.Blue(x, y) - b.Blue(x, y)) > 48) {
                ++differing;
            }
        }
    }
    return static_cast<double>(differing) / total;
}

// The picture once F3's or F2's key has been drawn: the lod line showing or gone as `shown` says,
// the view holding still.
std::optional<Screenshot> PictureWithLodLine(const XWindow& window, bool shown) {
    return StillPictureWhen(
        window, [shown](const Screenshot& shot) { return ShowsLodLine(shot) == shown; },
        kPictureTimeoutMs);
}

// The lod line shows while F3 shows the position line, and only with the lod renderer.
TEST(ViewerRenderer, LodInTheOptionsStartsInLodModeAndF2SwitchesBackAndForth) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true, std::string(ViewerSession::kOptions) + "\nrenderer lod\n");
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow& window = *viewer.Window();
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    auto plain = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(ShowsLodLine(*plain)) << "without F3 the overlay is the frame rate alone";

    PressKey("F3");
    auto lod = PictureWithLodLine(window, true);
    ASSERT_TRUE(lod) << "F3 shows the lod line";

    PressKey("F2");
    auto designed = PictureWithLodLine(window, false);
    ASSERT_TRUE(designed) << "the designed renderer has no line of its own";
    PixelTally line = LodLine(*designed);
    EXPECT_EQ(line.black, line.total);
    // The same view from both renderers.
    EXPECT_LT(DifferingShare(*lod, *designed), 0.02);

    PressKey("F2");
    EXPECT_TRUE(PictureWithLodLine(window, true)) << "F2 brings the lod renderer back";
    EXPECT_TRUE(viewer.ErrorOutput().empty()) << viewer.ErrorOutput();
}

TEST(ViewerRenderer, DesignedOptionsShowNoLodLine) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    auto shot = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    ASSERT_TRUE(shot);
    PixelTally line = LodLine(*shot);
    EXPECT_EQ(line.black, line.total);
}

// Holds W for the time and returns how many more picture rows show the grid afterwards.
int GridRowsGainedHoldingW(const ViewerSession& viewer, int milliseconds) {
    auto before = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    if (!before) {
        ADD_FAILURE() << "no settled picture before the flight";
        return 0;
    }
    // The time W is held is what the distance flown is measured over.
    HoldKey("w");
    SleepMs(milliseconds);
    ReleaseKey("w");
    auto after = ChangedPicture(*viewer.Window(), *before, kPictureTimeoutMs);
    if (!after) {
        ADD_FAILURE() << "the flight was not drawn";
        return 0;
    }
    return RowsWithGrid(*after) - RowsWithGrid(*before);
}

TEST(ViewerRenderer, SpeedSettingAndPageUpChangeHowFarAHeldWFlies) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false, std::string(ViewerSession::kOptions) + "\nspeed 10\n");
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ASSERT_TRUE(WaitForFocus(*viewer.Window(), kPictureTimeoutMs));
    // At 10 units a second instead of 50, a second of W brings the grid barely nearer.
    int slow = GridRowsGainedHoldingW(viewer, 1000);
    EXPECT_LT(slow, 20);
    // Three doublings make 80 units a second. The viewer takes its keys in the order they come,
    // so the doublings are made before W goes down.
    PressKey("Page_Up");
    PressKey("Page_Up");
    PressKey("Page_Up");
    int fast = GridRowsGainedHoldingW(viewer, 1000);
    EXPECT_GT(fast, 50);
    EXPECT_GT(fast, 3 * slow);
}

} // namespace
