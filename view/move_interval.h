#pragma once

#include <cstdint>
#include <optional>

// The move-interval clock: the time between the two latest camera updates, which scales the
// keyboard motion of the next one.

// Seconds between the two latest runs of UpdateMoveInterval; 0 until two runs have been made.
extern float moveInterval;
// Clock reading in milliseconds at the latest run; empty before the first.
extern std::optional<std::uint32_t> lastMoveTime;

// Takes a clock reading and measures the interval since the previous one.
void UpdateMoveInterval();
