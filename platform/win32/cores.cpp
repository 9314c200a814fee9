/*
 * Counts the processors the process may run on from its affinity mask: 0b1011 gives 3.
 */
#include "platform/cores.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

int PlatformCountAvailableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
        // hardware_concurrency may answer 0, hence the floor of 1.
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}
