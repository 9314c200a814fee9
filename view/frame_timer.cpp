#include "view/frame_timer.h"

#include "platform/clock.h"

namespace {

constexpr std::uint32_t kCountingPeriodMilliseconds = 1000;

} // namespace

FrameTimer::FrameTimer() : framesPerSecond(0.0f), frameCount(0.0f), lastPublishTime() {}

// The very first tick publishes at once, so the overlay shows 1 until the first full period
// has been counted. Periods are measured as the unsigned difference of millisecond readings,
// which stays right when the clock wraps.
void FrameTimer::Tick() {
    std::uint32_t now = PlatformReadMillisecondClock();
    frameCount += 1.0f;
    bool periodOver = !lastPublishTime || now - *lastPublishTime > kCountingPeriodMilliseconds;
    if (periodOver) {
        lastPublishTime = now;
        framesPerSecond = frameCount;
        frameCount = 0.0f;
    }
}
