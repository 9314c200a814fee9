/*
 * Flies a moving view over a pair of generated TIFF files through the tile store and compares what
 * the store hands out with what the files hold. A first source is read tile by tile on the test's
 * own thread to fingerprint the whole pyramid, then closed; a second one feeds the store. Each
 * frame requests the tiles of the view, looks them up, samples the resident bytes and then ends
 * the frame. After the timed flight the view stands still until a pass finds its every tile or 20
 * seconds run out. The counters gathered on the way are judged once the store has stopped.
 */
#include "terrain/tile_store.h"

#include "tests/support/temp_folder.h"
#include "tests/terrain/tile_pyramid_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Flown for VELTRA_SOAK_SECONDS when it is set, as the viewer's soak is.
constexpr int kDefaultSeconds = 30;

int SoakSeconds() {
    const char* text = std::getenv("VELTRA_SOAK_SECONDS");
    // atoi gives 0 for text without a leading number, so "abc", "0" and "-5" all fall back to the
    // default, as an unset variable does.
    int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultSeconds;
}

std::uint64_t Fingerprint(const TileData& tile) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint16_t sample : tile.heights) {
        // The multiplication makes the order of samples count, so swapped samples change the
        // result too; unsigned overflow simply wraps.
        hash = (hash ^ sample) * 1099511628211ull;
    }
    for (std::uint8_t channel : tile.rgb) {
        hash = (hash ^ channel) * 1099511628211ull;
    }
    return hash;
}

// The tiles of a view centred on finest sample (x, y): at each level the 3 x 3 tiles around
// it, the nearer and the finer first.
template <typename Visit>
void ForEachTileOfTheView(const PyramidShape& shape, double x, double y, Visit visit) {
    for (int level = 0; level < shape.levelCount; ++level) {
        double scale = std::ldexp(1.0, level) * shape.tileSize;
        // The cast truncates, which equals rounding down as long as x is not negative. With
        // 128-sample tiles, x = 1024 at level 1 gives 1024 / 256 = column 4.
        int column = static_cast<int>(x / scale);
        int row = static_cast<int>(y / scale);
        for (int down = -1; down <= 1; ++down) {
            for (int across = -1; across <= 1; ++across) {
                TileKey key{level, column + across, row + down};
                // At the map's edge the neighbours outside are skipped, so a corner view visits 4
                // tiles of a level rather than 9.
                if (key.column >= 0 && key.column < shape.TilesAcross(level) && key.row >= 0 &&
                    key.row < shape.TilesDown(level)) {
                    // The centre tile of level 0 gets 10, a side neighbour at level 1 gets 10 - 1
                    // - 1 = 8.
                    visit(key, static_cast<float>(10 - level - std::abs(across) - std::abs(down)));
                }
            }
        }
    }
}

// A long flight over a real COG pair: every frame asks for the tiles around a view that moves
// over the map and uses those it finds. The resident bytes never pass the budget, every tile
// found holds what the files hold, none fails, and once the view holds still every tile it
// asks for comes.
TEST(TileStoreSoak, ALongFlightKeepsWithinTheBudgetAndFindsTheFilesTiles) {
    TempFolder folder;
    std::string heights = folder.File("h.tif");
    std::string colours = folder.File("c.tif");
    WriteHeightsCog(heights, 2048, 2048, 128);
    WriteColoursCog(colours, 2048, 2048, 128, "JPEG");
    TileSource reference;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(heights.c_str(), colours.c_str(), &reference, &why)) << why;
    const PyramidShape shape = reference.shape;
    std::vector<std::vector<std::uint64_t>> fingerprints(
        static_cast<std::size_t>(shape.levelCount));
    TileData tile;
    // The buffers are sized before the first read: one height and three colour bytes for each
    // sample.
    tile.heights.resize(static_cast<std::size_t>(shape.tileSize) * shape.tileSize);
    tile.rgb.resize(3 * tile.heights.size());
    for (int level = 0; level < shape.levelCount; ++level) {
        for (int row = 0; row < shape.TilesDown(level); ++row) {
            for (int column = 0; column < shape.TilesAcross(level); ++column) {
                ASSERT_TRUE(reference.read(reference.state, {level, column, row}, &tile, &why));
                fingerprints[static_cast<std::size_t>(level)].push_back(Fingerprint(tile));
            }
        }
    }
    auto Expected = [&](TileKey key) {
        // Matches the row-by-row order of the pushes above: with 16 tiles across, row 2, column 3
        // is entry 35.
        return fingerprints[static_cast<std::size_t>(key.level)][static_cast<std::size_t>(
            key.row * shape.TilesAcross(key.level) + key.column)];
    };
    CloseTileSource(&reference);

    TileSource source;
    ASSERT_TRUE(OpenTiffTileSource(heights.c_str(), colours.c_str(), &source, &why)) << why;
    std::size_t budget = 48 * TileBytes(source);
    TileStore* store = StartTileStore(source, {budget, 3});
    long long frames = 0, asked = 0, found = 0, wrong = 0, failed = 0;
    std::size_t mostResident = 0;
    double x = 0, y = 0;
    auto end = Clock::now() + std::chrono::seconds(SoakSeconds());
    for (; Clock::now() < end; ++frames) {
        double t = static_cast<double>(frames) / 400.0;
        // Both coordinates stay between 24 and 2024, inside the map. The path depends on the frame
        // count, not on the clock, and closes after about 2513 frames (2π × 400), so a long run
        // comes back to tiles it has left.
        x = 1024 + 1000 * std::sin(3 * t);
        y = 1024 + 1000 * std::sin(2 * t + 0.5);
        ForEachTileOfTheView(shape, x, y, [&](TileKey key, float priority) {
            RequestTile(store, key, priority);
            ++asked;
            if (const TileData* resident = FindTile(store, key)) {
                ++found;
                wrong += Fingerprint(*resident) != Expected(key);
            }
            // Counted per request, so one failed tile adds to this in each frame that asks for it.
            failed += TileFailed(store, key);
        });
        mostResident = std::max(mostResident, ResidentBytes(store));
        EndTileFrame(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Starts at a value other than 0 so that the loop makes its first pass; x and y still hold the
    // flight's last position.
    int missing = -1;
    for (auto still = Clock::now() + std::chrono::seconds(20);
         missing != 0 && Clock::now() < still;) {
        // Counted anew in each pass, so what remains at the end is the last pass's count.
        missing = 0;
        ForEachTileOfTheView(shape, x, y, [&](TileKey key, float priority) {
            RequestTile(store, key, priority);
            missing += FindTile(store, key) == nullptr;
        });
        EndTileFrame(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopTileStore(store);
    EXPECT_LE(mostResident, budget);
    EXPECT_GT(frames, 100);
    EXPECT_GT(found, asked / 4) << found << " of " << asked;
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, failed);
    EXPECT_EQ(0, missing);
}

} // namespace
