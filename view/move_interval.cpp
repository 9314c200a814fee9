#include "view/move_interval.h"

#include "platform/clock.h"
#include "view/elapsed_time.h"

// The interval is the unsigned difference of the two millisecond readings, right across the
// clock's wrap, and only then turned into seconds: a reading held as float seconds would
// lose whole milliseconds after a few hours of uptime. The first run has nothing to measure
// from, so it leaves no motion for the next frame rather than the time since the clock's zero.
void UpdateMoveInterval() {
    std::uint32_t now = PlatformReadMillisecondClock();
    if (std::optional<std::uint32_t> elapsed = MillisecondsSince(lastMoveTime, now)) {
        moveInterval = static_cast<float>(*elapsed) / 1000.0f;
    }
    lastMoveTime = now;
}
