#pragma once

#include <cstdint>

// The bytes of memory this process can still take without the system having to take them
// from someone: on Linux the kernel's estimate of the memory available (MemAvailable of
// /proc/meminfo), or less where a memory cgroup of the process (v2 memory.max, v1
// memory.limit_in_bytes, at its own level or any level above) leaves less room than that
// below its limit; on Windows the physical memory available (GlobalMemoryStatusEx). Under
// Linux's overcommit an allocation too large for the memory succeeds and the process is
// killed once it writes to it, so a build that grows with a map compares its need with this
// before it allocates. UINT64_MAX when the system tells nothing.
//
// In a build with the tests (VELTRA_TESTS), VELTRA_TEST_AVAILABLE_MEMORY (a number of bytes)
// lowers the figure, so that a test can show a refusal without filling the machine's memory;
// no other build reads it.
std::uint64_t PlatformAvailableMemory();

// The machine's physical memory in bytes (sysconf's pages; GlobalMemoryStatusEx's total), or
// UINT64_MAX when the system tells nothing.
std::uint64_t PlatformMachineMemory();
