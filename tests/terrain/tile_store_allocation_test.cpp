#include "terrain/tile_store.h"

#include "bench/allocation_counter.h"
#include "tests/terrain/generated_pyramid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// One frame of a flight over the pyramid: the view moves a tile column a frame, asking for the
// tiles of a band three levels deep and using those it finds.
void FlyOneFrame(TileStore* store, const PyramidShape& shape, int frame, int* found) {
    for (int level = 0; level < 3; ++level) {
        int across = shape.TilesAcross(level);
        for (int row = 0; row < shape.TilesDown(level); ++row) {
            for (int step = 0; step < 3; ++step) {
                TileKey key{level, (frame / (1 << level) + step) % across, row};
                RequestTile(store, key, static_cast<float>(3 - level + step));
                *found += FindTile(store, key) != nullptr;
            }
        }
    }
    EndTileFrame(store);
}

// The frame's side of the store allocates nothing once the store has started, while its loaders
// read and evict tiles (and give slots their memory, which is theirs to allocate).
TEST(TileStoreAllocationTest, TheFramesSideAllocatesNothing) {
    GeneratedPyramid pyramid;
    pyramid.shape.width = 2048;
    pyramid.shape.height = 512;
    pyramid.shape.tileSize = 64;
    pyramid.shape.levelCount = 6;
    pyramid.colours = true;
    TileSource source = GeneratedSource(&pyramid);
    TileStore* store = StartTileStore(source, {20 * TileBytes(source), 3});
    int found = 0;
    int frame = 0;
    for (; frame < 20; ++frame) {
        FlyOneFrame(store, pyramid.shape, frame, &found);
    }
    int readsBefore = pyramid.reads.load();
    std::size_t allocationsBefore = AllocationCountOnThisThread();
    for (int last = frame + 200; frame < last; ++frame) {
        FlyOneFrame(store, pyramid.shape, frame, &found);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::size_t allocations = AllocationCountOnThisThread() - allocationsBefore;
    int reads = pyramid.reads.load() - readsBefore;
    StopTileStore(store);
    EXPECT_EQ(0u, allocations);
    EXPECT_GT(reads, 20) << "the loaders read and evicted tiles meanwhile";
    EXPECT_GT(found, 100);
}

} // namespace
