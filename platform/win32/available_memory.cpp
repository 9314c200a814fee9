/*
 * Reports the physical memory free now and the machine's total, in bytes, asking the system afresh
 * at each call.
 */
#include "platform/available_memory.h"

#include <windows.h>

#include <cstdint>

namespace {

// The system's memory figures; dwLength 0 when it tells nothing.
MEMORYSTATUSEX MemoryStatus() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the size is set first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        status.dwLength = 0;
    }
    return status;
}

} // namespace

std::uint64_t PlatformAvailableMemory() {
    MEMORYSTATUSEX status = MemoryStatus();
    // A failed query gives the largest value, not 0.
    return status.dwLength == 0 ? UINT64_MAX : status.ullAvailPhys;
}

std::uint64_t PlatformMachineMemory() {
    MEMORYSTATUSEX status = MemoryStatus();
    return status.dwLength == 0 ? UINT64_MAX : status.ullTotalPhys;
}
