#include "view/camera.h"
#include "view/move_interval.h"
#include "view/view_globals.h"

#include "platform/scripted/platform_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The first run has nothing to measure from and leaves 0; the second gives the true interval
// of the two readings, across the clock's wrap and at any uptime.
TEST(MoveIntervalTest, MeasuresMillisecondsBetweenRuns) {
    struct Case {
        std::string name;
        std::uint32_t first;
        std::uint32_t second;
        float seconds;
    };
    const std::vector<Case> cases = {
        {"twenty milliseconds", 5000u, 5020u, 0.02f},
        {"same reading", 5000u, 5000u, 0.0f},
        {"one millisecond after 2^31 ms", 3000000000u, 3000000001u, 0.001f},
        {"wrapping past 2^32 ms", 4294967286u, 10u, 0.02f},
        {"whole wrap less one", 1u, 0u, 4294967.295f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        ResetViewGlobals();
        Script().clockReadings = {c.first, c.second};

        UpdateMoveInterval();
        EXPECT_EQ(moveInterval, 0.0f);

        UpdateMoveInterval();
        EXPECT_FLOAT_EQ(moveInterval, c.seconds);
        ASSERT_TRUE(lastMoveTime.has_value());
        EXPECT_EQ(*lastMoveTime, c.second);
    }
}

TEST(MoveIntervalTest, EachRunMeasuresFromThePreviousOne) {
    ResetPlatformScript();
    ResetViewGlobals();
    Script().clockReadings = {100u, 116u, 150u, 151u};
    const std::vector<float> expected = {0.0f, 0.016f, 0.034f, 0.001f};
    for (float seconds : expected) {
        UpdateMoveInterval();
        EXPECT_FLOAT_EQ(moveInterval, seconds);
    }
}

// After the reset the next run is a first run again, and the pitch sum starts from level.
TEST(ViewGlobals, ResetStartsTheViewStateAsAtProcessStart) {
    ResetPlatformScript();
    ResetViewGlobals();
    Script().clockReadings = {100u, 140u, 900u};
    UpdateMoveInterval();
    UpdateMoveInterval();
    pitchAccumulator = 0.7f;
    ASSERT_FLOAT_EQ(moveInterval, 0.04f);

    ResetViewGlobals();
    EXPECT_EQ(moveInterval, 0.0f);
    EXPECT_FALSE(lastMoveTime.has_value());
    EXPECT_EQ(pitchAccumulator, 0.0f);
    UpdateMoveInterval();
    EXPECT_EQ(moveInterval, 0.0f);
    ASSERT_TRUE(lastMoveTime.has_value());
    EXPECT_EQ(*lastMoveTime, 900u);
}

} // namespace
