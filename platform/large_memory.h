#pragma once

#include <cstddef>

// Blocks of memory for arrays of tens or hundreds of megabytes that many threads fill at
// once. Where the system gives large pages on request (Linux's transparent huge pages), the
// block asks for them: threads filling a hundred megabytes then take a few dozen page faults
// instead of tens of thousands, for which they would wait on one another in the kernel. The
// contents are undefined until written. Null when the memory cannot be had.
void* PlatformAllocateLarge(std::size_t bytes);
// Gives back a block of PlatformAllocateLarge, with the size it was asked for.
void PlatformFreeLarge(void* block, std::size_t bytes);
