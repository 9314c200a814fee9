/*
 * Compares the core count with the process's affinity mask, first as found, then narrowed to one
 * core.
 */
#include "platform/cores.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace {

#if defined(_WIN32)

TEST(PlatformCoresTest, TheCountFollowsTheAffinityMask) {
    DWORD_PTR saved = 0;
    DWORD_PTR system = 0;
    ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &saved, &system), 0);
    int allowed = 0;
    // Each round clears the lowest set bit, so it runs once per allowed core: 1011 becomes 1010,
    // 1000, then 0, a count of 3.
    for (DWORD_PTR bits = saved; bits != 0; bits &= bits - 1) {
        ++allowed;
    }
    EXPECT_EQ(PlatformCountAvailableCores(), allowed);
    // On one core of those allowed, the process counts one.
    ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), saved & (~saved + 1)), 0);
    int cores = PlatformCountAvailableCores();
    // The mask is restored before the count is checked, so a wrong count still leaves later tests
    // their cores.
    ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), saved), 0);
    EXPECT_EQ(cores, 1);
}

#else

TEST(PlatformCoresTest, TheCountFollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(PlatformCountAvailableCores(), CPU_COUNT(&saved));
    // On one core of those allowed, the process counts one.
    int first = 0;
    // Core 0 may itself be outside the mask.
    while (!CPU_ISSET(first, &saved)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    int cores = PlatformCountAvailableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(cores, 1);
}

#endif

} // namespace
