#include "view/frame_timer.h"

#include "platform/clock.h"
#include "view/elapsed_time.h"

namespace {

constexpr std::uint32_t kCountingPeriodMilliseconds = 1000;

} // namespace

FrameTimer::FrameTimer() : framesPerSecond(0.0f), frameCount(0.0f), lastPublishTime() {}

// The very first tick publishes at once, so the overlay shows 1 until the first full period
// has been counted. Periods are measured across the clock's wrap.
void FrameTimer::Tick() {
    std::uint32_t now = PlatformReadMillisecondClock();
    frameCount += 1.0f;
    std::optional<std::uint32_t> elapsed = MillisecondsSince(lastPublishTime, now);
    bool periodOver = !elapsed || *elapsed > kCountingPeriodMilliseconds;
    if (periodOver) {
        lastPublishTime = now;
        framesPerSecond = frameCount;
        frameCount = 0.0f;
    }
}
