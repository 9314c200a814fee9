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
    ExpectMouseTurnsTheViewRight(*viewer.Window());
}

// Whether the cursor rests where the mouse left it, and the view stays as it was, after the
// mouse moves 40 pixels to the right.
void ExpectMotionIgnored(const XWindow& window) {
    auto before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    auto start = MousePosition();
    ASSERT_TRUE(start);
    MoveMouseBy(40, 0);
    // Nothing is to change, and no picture shows that the viewer has seen the move: this leaves
    // it the time in which it draws many frames, any of which would take the move if it were
    // taken.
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
    ASSERT_TRUE(SettledPicture(*viewer.Window(), kPictureTimeoutMs));
    TempFolder otherFolder;
    ViewerProcess otherProgram("/usr/bin/xmessage", otherFolder.Path(),
                               {"-title", "Other", "-geometry", "+850+650", "other"}, false);
    auto other = FindWindow("Other", 10000);
    ASSERT_TRUE(other);
    RunCommand("xdotool windowactivate --sync " + std::to_string(other->id));
    ExpectMotionIgnored(*viewer.Window());
}

// Escape lets the cursor go without closing the viewer; a click on the window takes it back,
// and only then does the mouse turn the view again.
TEST(ViewerInput, EscapeFreesTheCursorUntilTheWindowIsClicked) {
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow& window = *viewer.Window();
    // Started: the first frame holds the cursor, and Escape must come after it.
    ASSERT_TRUE(SettledPicture(window, kPictureTimeoutMs));
    RunCommand("xdotool windowactivate --sync " + std::to_string(window.id) + " key Escape");
    ExpectMotionIgnored(window);
    ASSERT_TRUE(FindViewerWindow(0)) << "Escape does not quit";
    ClickAt(window.x + 700, window.y + 500);
    EXPECT_TRUE(MouseArrivesAt(ClientCentre(window), kPictureTimeoutMs))
        << "re-centred on the click";
    ExpectMouseTurnsTheViewRight(window);
}

TEST(ViewerIdling, MinimisedUsesNoProcessorTime) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectNoProcessorTimeWhileMinimised(*viewer.Window(), viewer.ProcessGroup());
}

TEST(ViewerIdling, BehindAnotherWindowDrawsAtMostThirtyFramesASecond) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectAtMostThirtyFramesASecondUnfocused(*viewer.Window(),
                                             viewer.Folder().File("baseFont.tga"));
}

TEST(ViewerInput, HoldingWFliesTowardTheGrid) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectHoldingWFliesTowardTheGrid(*viewer.Window());
}

} // namespace
