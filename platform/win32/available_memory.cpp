#include "platform/available_memory.h"

#include <windows.h>

#include <cstdint>

std::uint64_t PlatformAvailableMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return UINT64_MAX;
    }
    return status.ullAvailPhys;
}

std::uint64_t PlatformMachineMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return UINT64_MAX;
    }
    return status.ullTotalPhys;
}
