#include "tests/e2e/input_checks.h"

#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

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
