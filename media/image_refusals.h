#pragma once

#include <cstdint>
#include <string>

// The refusals that both image readers make, worded once.

// The size test on both sides; when one fails, `why` (when not null) gives the size found.
bool IsSideSupported(int width, int height, std::string* why);

// Always false; `why` gives how many pixel bytes the file holds of how many it needs.
bool RefuseTruncated(std::uint64_t stored, std::uint64_t needed, std::string* why);
