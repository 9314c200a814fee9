#include "tests/e2e/input_checks.h"

#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <utility>

void ExpectMouseTurnsTheViewRight(const XWindow& window) {
    auto before = TakeScreenshot(window);
    ASSERT_TRUE(before);
    MoveMouseBy(40, 0);
    SleepMs(1000);
    auto after = TakeScreenshot(window);
    ASSERT_TRUE(after);
    int shift = ContentShift(*before, *after, 150, 300);
    EXPECT_GT(shift, 20);
    EXPECT_LT(shift, 120);
    EXPECT_EQ(MousePosition(), ClientCentre(window)) << "the cursor is back at the centre";
}

void ExpectHoldingWFliesTowardTheGrid(const XWindow& window) {
    auto before = TakeScreenshot(window);
    ASSERT_TRUE(before);
    HoldKey("w");
    SleepMs(1500);
    ReleaseKey("w");
    SleepMs(300);
    auto after = TakeScreenshot(window);
    ASSERT_TRUE(after);
    int rowsBefore = RowsWithGrid(*before);
    EXPECT_GT(rowsBefore, 100);
    EXPECT_GT(RowsWithGrid(*after), rowsBefore + 50);
}
