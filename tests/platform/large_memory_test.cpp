#include "platform/large_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A byte that differs between neighbouring places and between blocks.
std::uint8_t Pattern(std::size_t place, int block) {
    return static_cast<std::uint8_t>((place * 7 + place / 4096 + static_cast<std::size_t>(block)) &
                                     0xFF);
}

// Blocks of sizes around the large page's (2 MiB) and far above it, filled by four threads at
// once as the renderer's build fills its arrays, all alive together: every byte asked for is
// there, keeps what was written, and no block overlaps another.
TEST(PlatformLargeMemoryTest, BlocksHoldEveryByteAskedForWrittenFromSeveralThreads) {
    const std::size_t sizes[] = {1, 4096, (std::size_t{2} << 20) - 1, (std::size_t{2} << 20) + 1,
                                 std::size_t{40} << 20};
    std::vector<std::uint8_t*> blocks;
    for (std::size_t bytes : sizes) {
        auto* block = static_cast<std::uint8_t*>(PlatformAllocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes << " bytes";
        blocks.push_back(block);
    }
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t place = t; place < sizes[k]; place += 4) {
                    blocks[k][place] = Pattern(place, static_cast<int>(k));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        std::size_t wrong = 0;
        for (std::size_t place = 0; place < sizes[k]; ++place) {
            wrong += blocks[k][place] != Pattern(place, static_cast<int>(k)) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << sizes[k] << " bytes";
        PlatformFreeLarge(blocks[k], sizes[k]);
    }
}

} // namespace
