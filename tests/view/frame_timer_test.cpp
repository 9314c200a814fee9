/*
 * Drives a FrameTimer with scripted clock readings and checks when it publishes a rate and what
 * the rate is. Each tick gets its own reading through TickAt, so the tests need no real waiting.
 * The cases cover the first tick, the one-second boundary and steady frame rates.
 */
#include "view/frame_timer.h"

#include "platform/scripted/platform_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class FrameTimerTest : public testing::Test {
protected:
    void SetUp() override { ResetPlatformScript(); }

    void TickAt(std::uint32_t reading) {
        Script().clockReadings.push_back(reading);
        timer.Tick();
    }

    FrameTimer timer;
};

// A new timer shows 0 until its first tick, which publishes 1.
TEST_F(FrameTimerTest, FirstTickPublishesOneWhateverTheClockReads) {
    for (std::uint32_t reading : {0u, 1u, 500u, 1000u, 1001u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE(reading);
        // Only a new timer has a first tick, so each reading needs its own.
        timer = FrameTimer();
        EXPECT_EQ(timer.framesPerSecond, 0.0f);
        EXPECT_EQ(timer.frameCount, 0.0f);
        TickAt(reading);
        EXPECT_EQ(timer.framesPerSecond, 1.0f);
        EXPECT_EQ(timer.frameCount, 0.0f);
    }
}

// A period of exactly 1000 ms does not publish and the next tick does, also when the clock
// wraps inside the period and after hours of uptime, where float seconds lose milliseconds.
TEST_F(FrameTimerTest, PublishesOnlyAfterMoreThanOneSecond) {
    struct Case {
        std::string name;
        std::uint32_t start;
    };
    // The last start lies 296 ms before the 32-bit clock wraps, so start + 400 reads 104.
    const std::vector<Case> cases = {
        {"at the clock's zero", 0u},
        {"soon after start", 5000u},
        {"after twenty hours", 72000000u},
        {"past 2^31 ms", 3000000000u},
        {"wrapping past 2^32 ms", 4294967000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer = FrameTimer();
        TickAt(c.start);
        TickAt(c.start + 400u);
        TickAt(c.start + 400u);
        TickAt(c.start + 1000u);
        // The rate is still the 1 from the first tick. That tick left the count at 0, and the
        // three since then, two of them in the same millisecond, make 3; the tick at 1001 ms is
        // the fourth.
        EXPECT_EQ(timer.framesPerSecond, 1.0f);
        EXPECT_EQ(timer.frameCount, 3.0f);

        TickAt(c.start + 1001u);
        EXPECT_EQ(timer.framesPerSecond, 4.0f);
        EXPECT_EQ(timer.frameCount, 0.0f);
    }
}

TEST_F(FrameTimerTest, SteadyRatePublishesRateOrOneMore) {
    for (int rate : {1, 7, 30, 60, 144, 1000}) {
        SCOPED_TRACE(rate);
        timer = FrameTimer();
        const std::uint32_t start = 123456u;
        int publications = 0;
        for (int tick = 0; tick <= rate * 10; ++tick) {
            float published = timer.framesPerSecond;
            // Rounding each time from the start keeps errors from adding up. At 60 per second,
            // tick 60 falls at exactly 1000 ms and does not publish; tick 61, at 1017 ms,
            // publishes 61.
            TickAt(start + static_cast<std::uint32_t>(std::lround(tick * 1000.0 / rate)));
            // A count of 0 marks a tick that published. Tick 0 is left out because its published 1
            // is not a measured rate.
            if (tick > 0 && timer.frameCount == 0.0f) {
                ++publications;
                EXPECT_TRUE(timer.framesPerSecond == rate || timer.framesPerSecond == rate + 1)
                    << "published " << timer.framesPerSecond << " after " << published;
            }
        }
        // Without this, a timer that stopped publishing would pass, as the check in the loop would
        // not run.
        EXPECT_GE(publications, 4);
    }
}

} // namespace
