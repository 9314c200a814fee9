#pragma once

#include <cstddef>

// Whether a build that grows with the map can have `bytes` more memory: no more than the
// memory available (platform/available_memory.h), and granted by the allocator. The first
// matters under Linux's overcommit, where an allocation larger than the memory succeeds and
// the system kills the program once it writes to it; the second under an address-space or
// data limit. The allocator asked is the one that answers with null rather than an exception:
// a sanitizer's allocator ends the program where the usual one throws, and a map too large
// for the memory must be refused the same way in every build.
bool CanHold(std::size_t bytes);

// The first test of CanHold alone, for a build that allocates its block at once after it.
bool FitsInAvailableMemory(std::size_t bytes);
