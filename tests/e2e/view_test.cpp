#include "tests/e2e/input_checks.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(ViewerInput, MovingTheMouseRightTurnsTheViewRightAndTheCursorReturnsToTheCentre) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    SleepMs(1000);
    ExpectMouseTurnsTheViewRight(*viewer.Window());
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
    EXPECT_EQ(MousePosition(), ClientCentre(window)) << "re-centred on the click";
    ExpectMouseTurnsTheViewRight(window);
}

TEST(ViewerInput, HoldingWFliesTowardTheGrid) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    SleepMs(1000);
    ExpectHoldingWFliesTowardTheGrid(*viewer.Window());
}

} // namespace
