/*
 * Counts the cores set in the calling thread's affinity mask.
 */
#include "platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int PlatformCountAvailableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0) {
        // hardware_concurrency() may return 0 when the count is unknown.
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return std::max(1, CPU_COUNT(&cores));
}
