#include "platform/clock.h"

#include <windows.h>

#include <mmsystem.h>

// The multimedia timer's count of milliseconds since the system started.
std::uint32_t PlatformReadMillisecondClock() {
    return timeGetTime();
}
