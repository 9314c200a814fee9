/*
 * Supplies tiles computed from their keys through the TileSource callbacks. A read logs its key,
 * waits at the gate, sleeps for the set delay and only then fills the tile and counts itself, so a
 * read held at the gate is in ReadOrder() but not yet in reads.
 */
#include "tests/terrain/generated_pyramid.h"

#include "terrain/heightmap_format.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

void FillGenerated(const GeneratedPyramid& pyramid, TileKey key, TileData* tile) {
    std::fill(tile->heights.begin(), tile->heights.end(), TileSignature(key));
    std::fill(tile->rgb.begin(), tile->rgb.end(), static_cast<std::uint8_t>(key.column));
    // Comes last, since it overwrites samples that the fills above have just set.
    FillPastTheEdge(pyramid.shape, key, tile);
}

bool ReadGenerated(void* state, TileKey key, TileData* tile, std::string*) {
    auto* pyramid = static_cast<GeneratedPyramid*>(state);
    {
        std::unique_lock<std::mutex> lock(pyramid->mutex);
        // Logging stops at the reserved capacity, because growing the vector would allocate during
        // a read.
        if (pyramid->readOrder.size() < pyramid->readOrder.capacity()) {
            pyramid->readOrder.push_back(key);
        }
        // The wait releases the mutex, so other reads can log their keys and OpenGate can get in.
        pyramid->gateOpened.wait(lock, [&] { return pyramid->gateOpen; });
    }
    if (pyramid->readDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pyramid->readDelayMs));
    }
    FillGenerated(*pyramid, key, tile);
    ++pyramid->reads;
    return true;
}

} // namespace

void GeneratedPyramid::CloseGate() {
    std::lock_guard<std::mutex> lock(mutex);
    gateOpen = false;
}

void GeneratedPyramid::OpenGate() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
    }
    gateOpened.notify_all();
}

std::vector<TileKey> GeneratedPyramid::ReadOrder() {
    std::lock_guard<std::mutex> lock(mutex);
    return readOrder;
}

TileSource GeneratedSource(GeneratedPyramid* pyramid) {
    pyramid->readOrder.reserve(100000);
    TileSource source;
    source.shape = pyramid->shape;
    source.hasColours = pyramid->colours;
    source.state = pyramid;
    source.read = ReadGenerated;
    // Nothing to free: the pyramid belongs to the caller.
    source.close = [](void*) {};
    return source;
}

std::uint16_t TileSignature(TileKey key) {
    // Level 1, row 2, column 3 gives 8192 + 182 + 3 = 8377; the cast wraps larger sums at 65536.
    return static_cast<std::uint16_t>(key.level * 8192 + key.row * 91 + key.column);
}

bool HoldsGeneratedTile(const GeneratedPyramid& pyramid, TileKey key, const TileData& tile) {
    TileData wanted;
    wanted.heights.resize(tile.heights.size());
    wanted.rgb.resize(tile.rgb.size());
    FillGenerated(pyramid, key, &wanted);
    return wanted.heights == tile.heights && wanted.rgb == tile.rgb;
}
