#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock as an unsigned 32-bit count. It wraps to 0 every 2^32 ms;
// intervals are the unsigned difference of two readings, which stays right across the wrap.
std::uint32_t PlatformReadMillisecondClock();
