#pragma once

#include "terrain/tile_source.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// A pyramid made in memory, for the tile store's tests: every sample of a tile holds its key's
// signature (past the level's edge, nodata), so that a tile found under the wrong key or
// overwritten shows. Its reads can be held at a gate and are counted and logged in order; it
// allocates nothing while it reads.
struct GeneratedPyramid {
    PyramidShape shape;
    bool colours = false;
    std::atomic<int> reads{0};
    // Each read waits this long before it returns, as a slow disk would.
    int readDelayMs = 0;

    // While the gate is closed reads wait at it.
    void CloseGate();
    void OpenGate();
    // The keys whose reading has begun, in order.
    std::vector<TileKey> ReadOrder();

    std::mutex mutex;
    std::condition_variable gateOpened;
    bool gateOpen = true;
    std::vector<TileKey> readOrder; // reserved ahead, under the mutex
};

// A source that reads from `pyramid`, which must outlive it.
TileSource GeneratedSource(GeneratedPyramid* pyramid);

std::uint16_t TileSignature(TileKey key);

// Whether `tile` holds what the generated pyramid gives for `key`.
bool HoldsGeneratedTile(const GeneratedPyramid& pyramid, TileKey key, const TileData& tile);
