#pragma once

#include <cstdint>
#include <string>

// The refusals that both image readers make, worded once.

// The size test on both sides, and neither above `maxSide` (the largest texture the context
// takes); when one fails, `why` (when not null) gives the size found and the limit.
bool IsSideSupported(int width, int height, int maxSide, std::string* why);

// Always false; `why` gives how many pixel bytes the file holds of how many it needs.
bool RefuseTruncated(std::uint64_t stored, std::uint64_t needed, std::string* why);
