#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The cursor's centre point: half the configured window size, in screen coordinates.
constexpr int kCentreX = ViewerSession::kWidth / 2;
constexpr int kCentreY = ViewerSession::kHeight / 2;

// The horizontal shift d for which after(x) best matches before(x + d) over a band of rows:
// positive when the picture's content moved to the left.
int ContentShift(const Screenshot& before, const Screenshot& after, int top, int bottom) {
    int best = 0;
    long bestDifference = LONG_MAX;
    for (int d = -150; d <= 150; ++d) {
        long difference = 0;
        for (int y = top; y < bottom; y += 2) {
            for (int x = 200; x < 600; x += 2) {
                for (int channel = 0; channel < 3; ++channel) {
                    int index = (y * after.width + x) * 3 + channel;
                    int shifted = (y * before.width + x + d) * 3 + channel;
                    difference += std::abs(after.rgb[index] - before.rgb[shifted]);
                }
            }
        }
        if (difference < bestDifference) {
            bestDifference = difference;
            best = d;
        }
    }
    return best;
}

TEST(ViewerInput, MovingTheMouseRightTurnsTheViewRightAndTheCursorReturnsToTheCentre) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    SleepMs(1000);
    auto before = TakeScreenshot(*viewer.Window());
    ASSERT_TRUE(before);
    MoveMouseBy(40, 0);
    SleepMs(1000);
    auto after = TakeScreenshot(*viewer.Window());
    ASSERT_TRUE(after);
    // 40 pixels turn the view 0.08 radians to the right, so the landscape slides left.
    int shift = ContentShift(*before, *after, 150, 300);
    EXPECT_GT(shift, 20);
    EXPECT_LT(shift, 120);
    auto cursor = MousePosition();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->first, kCentreX);
    EXPECT_EQ(cursor->second, kCentreY);
}

// Whether the cursor rests where the mouse left it, and the view stays as it was, after the
// mouse moves 40 pixels to the right.
void ExpectMotionIgnored(const XWindow& window) {
    auto before = TakeScreenshot(window);
    ASSERT_TRUE(before);
    auto start = MousePosition();
    ASSERT_TRUE(start);
    MoveMouseBy(40, 0);
    SleepMs(800);
    auto after = TakeScreenshot(window);
    ASSERT_TRUE(after);
    EXPECT_EQ(ContentShift(*before, *after, 150, 300), 0) << "the view did not turn";
    EXPECT_EQ(MousePosition(), std::make_pair(start->first + 40, start->second))
        << "the cursor is free";
}

// After the motion the view has turned right and the cursor is back at the centre point.
void ExpectMouseLook(const XWindow& window) {
    auto before = TakeScreenshot(window);
    ASSERT_TRUE(before);
    MoveMouseBy(40, 0);
    SleepMs(800);
    auto after = TakeScreenshot(window);
    ASSERT_TRUE(after);
    EXPECT_GT(ContentShift(*before, *after, 150, 300), 20);
    EXPECT_EQ(MousePosition(), std::make_pair(kCentreX, kCentreY));
}

// While another window has the keyboard focus the mouse belongs to the desktop.
TEST(ViewerInput, TheCursorIsFreeWhileAnotherWindowHasTheFocus) {
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    SleepMs(1000);
    TempFolder otherFolder;
    ViewerProcess otherProgram("/usr/bin/xmessage", otherFolder.Path(),
                               {"-title", "Other", "-geometry", "+850+650", "other"}, false);
    auto other = FindWindow("Other", 10000);
    ASSERT_TRUE(other);
    RunCommand("xdotool windowactivate --sync " + std::to_string(other->id));
    SleepMs(300);
    ExpectMotionIgnored(*viewer.Window());
}

// Escape lets the cursor go without closing the viewer; a click on the window takes it back,
// and only then does the mouse turn the view again.
TEST(ViewerInput, EscapeFreesTheCursorUntilTheWindowIsClicked) {
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow& window = *viewer.Window();
    SleepMs(1000);
    RunCommand("xdotool windowactivate --sync " + std::to_string(window.id) + " key Escape");
    SleepMs(300);
    ExpectMotionIgnored(window);
    ASSERT_TRUE(FindViewerWindow(0)) << "Escape does not quit";
    ClickAt(window.x + 700, window.y + 500);
    SleepMs(500);
    EXPECT_EQ(MousePosition(), std::make_pair(kCentreX, kCentreY)) << "re-centred on the click";
    ExpectMouseLook(window);
}

// The number of picture rows in which the grid shows.
int RowsWithGrid(const Screenshot& shot) {
    int rows = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.Red(x, y) == 0 && shot.Green(x, y) == 255 && shot.Blue(x, y) == 0) {
                rows++;
                break;
            }
        }
    }
    return rows;
}

TEST(ViewerInput, HoldingWFliesTowardTheGrid) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    SleepMs(1000);
    auto before = TakeScreenshot(*viewer.Window());
    ASSERT_TRUE(before);
    HoldKey("w");
    SleepMs(1500);
    ReleaseKey("w");
    SleepMs(300);
    auto after = TakeScreenshot(*viewer.Window());
    ASSERT_TRUE(after);
    // About 75 units nearer, the grid fills clearly more of the picture.
    int rowsBefore = RowsWithGrid(*before);
    int rowsAfter = RowsWithGrid(*after);
    EXPECT_GT(rowsBefore, 100);
    EXPECT_GT(rowsAfter, rowsBefore + 50);
}

} // namespace
