#include "tests/e2e/input_checks.h"

#include "app/window_title.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

void ExpectMouseTurnsTheViewRight(const XWindow& window) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    auto before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    MoveMouseBy(40, 0);
    EXPECT_TRUE(MouseArrivesAt(ClientCentre(window), kPictureTimeoutMs))
        << "no frame took the mouse move";
    auto after = ChangedPicture(window, *before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the view did not change";
    int shift = ContentShift(*before, *after, 150, 300);
    EXPECT_GT(shift, 20);
    EXPECT_LT(shift, 120);
    EXPECT_EQ(MousePosition(), ClientCentre(window)) << "the cursor is back at the centre";
}

void ExpectHoldingWFliesTowardTheGrid(const XWindow& window) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    auto before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    // The time W is held is what the distance flown is measured over.
    HoldKey("w");
    SleepMs(1500);
    ReleaseKey("w");
    auto after = ChangedPicture(window, *before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the view did not change";
    int rowsBefore = RowsWithGrid(*before);
    EXPECT_GT(rowsBefore, 100);
    EXPECT_GT(RowsWithGrid(*after), rowsBefore + 50);
}

namespace {

// A point of the window's client area 20 pixels in from one of its corners that the box does
// not cover.
std::pair<int, int> PointBesideTheBox(const XWindow& window, const XWindow& box) {
    const std::pair<int, int> corners[] = {
        {window.x + 20, window.y + 20},
        {window.x + window.width - 20, window.y + 20},
        {window.x + 20, window.y + window.height - 20},
        {window.x + window.width - 20, window.y + window.height - 20}};
    for (auto [x, y] : corners) {
        bool onTheBox = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!onTheBox) {
            return {x, y};
        }
    }
    return corners[0];
}

} // namespace

void ExpectTheBoxStaysInFrontOfTheClickedWindow(ViewerProcess* viewer, int timeoutMs) {
    std::optional<XWindow> window = FindPlacedWindow(kWindowTitle, timeoutMs);
    ASSERT_TRUE(window) << viewer->ErrorOutput();
    std::optional<XWindow> box = FindPlacedWindow("Error", timeoutMs);
    ASSERT_TRUE(box) << viewer->ErrorOutput();
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(*box, *window); }, timeoutMs))
        << "the box comes up in front of the window";
    auto [x, y] = PointBesideTheBox(*window, *box);
    ClickAt(x, y);
    // The window manager raises a clicked window at once; a box of the window's own goes up
    // with it and stays above. This gives the raise the time it takes.
    EXPECT_FALSE(WaitFor([&] { return StackedAbove(*window, *box); }, 2000))
        << "the click on the window hid the box behind it";
    EXPECT_TRUE(StackedAbove(*box, *window));
    ASSERT_TRUE(AnswerBox(*box));
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer->WaitForExit(timeoutMs), 0) << viewer->ErrorOutput();
}
