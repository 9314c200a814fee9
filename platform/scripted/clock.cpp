/*
 * Plays back scripted readings: queued 5 and 9 come out as 5, 9, 9, 9.
 */
#include "platform/clock.h"

#include "platform/scripted/platform_script.h"

std::uint32_t PlatformReadMillisecondClock() {
    auto& readings = Script().clockReadings;
    if (readings.empty()) {
        return Script().clock;
    }
    Script().clock = readings.front();
    readings.pop_front();
    return Script().clock;
}
