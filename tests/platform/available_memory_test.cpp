#include "platform/available_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include "tests/support/environment_variable.h"

#include <sys/sysinfo.h>
#endif

namespace {

std::uint64_t MachineMemory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    EXPECT_TRUE(GlobalMemoryStatusEx(&status));
    return status.ullTotalPhys;
#else
    struct sysinfo info {};
    EXPECT_EQ(sysinfo(&info), 0);
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
#endif
}

// The figure a build compares its need with is the machine's own: more than a megabyte (the
// test program itself runs in more) and no more than the machine's memory, so neither the
// "unknown" of a file that was not read nor a sum of the wrong fields.
TEST(PlatformAvailableMemoryTest, LiesBetweenAMegabyteAndTheMachinesMemory) {
    std::uint64_t available = PlatformAvailableMemory();
    EXPECT_GT(available, std::uint64_t{1} << 20);
    EXPECT_LE(available, MachineMemory());
}

// The machine's memory that the importer weighs its need against is the system's total.
TEST(PlatformAvailableMemoryTest, TheMachinesMemoryIsItsTotal) {
    EXPECT_EQ(PlatformMachineMemory(), MachineMemory());
}

#ifndef _WIN32
// In a test build the figure can be lowered, never raised, for the refusals' tests.
TEST(PlatformAvailableMemoryTest, TheTestsCanLowerTheFigure) {
    std::uint64_t machine = PlatformAvailableMemory();
    {
        EnvironmentVariable lowered("VELTRA_TEST_AVAILABLE_MEMORY", "12345");
        EXPECT_EQ(PlatformAvailableMemory(), 12345u);
    }
    {
        EnvironmentVariable raised("VELTRA_TEST_AVAILABLE_MEMORY", "18446744073709551615");
        EXPECT_LE(PlatformAvailableMemory(), MachineMemory());
    }
    EXPECT_GT(PlatformAvailableMemory(), machine / 2);
}
#endif

} // namespace
