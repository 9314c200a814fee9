#include "terrain/tile_store.h"

#include "tests/support/captured_diagnostics.h"
#include "tests/support/file_range_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/generated_pyramid.h"
#include "tests/terrain/tile_pyramid_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; a test that waits returns as soon as it can.
constexpr auto kPatience = std::chrono::seconds(20);

// Polls a frame at a time, asking for the tile, until it is resident or the patience ends.
const TileData* WaitForTile(TileStore* store, TileKey key) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        RequestTile(store, key, 1.0f);
        if (const TileData* tile = FindTile(store, key)) {
            return tile;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
}

PyramidShape Shape(int width, int height, int tileSize, int levelCount) {
    PyramidShape shape;
    shape.width = width;
    shape.height = height;
    shape.tileSize = tileSize;
    shape.levelCount = levelCount;
    return shape;
}

std::size_t Budget(const GeneratedPyramid& pyramid, int tiles) {
    TileSource source;
    source.shape = pyramid.shape;
    source.hasColours = pyramid.colours;
    return static_cast<std::size_t>(tiles) * TileBytes(source);
}

TEST(TileStoreTest, TheCoarsestLevelIsResidentWhenTheStoreHasStarted) {
    GeneratedPyramid pyramid;
    // Two tiles at the top: the whole coarsest level, not just its first tile.
    pyramid.shape = Shape(500, 200, 32, 4);
    pyramid.colours = true;
    TileStore* store = StartTileStore(GeneratedSource(&pyramid), {Budget(pyramid, 8), 2});
    for (int column = 0; column < 2; ++column) {
        TileKey key{3, column, 0};
        const TileData* tile = FindTile(store, key);
        ASSERT_NE(nullptr, tile);
        EXPECT_TRUE(HoldsGeneratedTile(pyramid, key, *tile));
    }
    EXPECT_EQ(nullptr, FindTile(store, TileKey{2, 0, 0}));
    StopTileStore(store);
}

TEST(TileStoreTest, RequestedTilesOfTheFilesLoadAsTheSourceReadsThem) {
    TempFolder folder;
    WriteHeightsCog(folder.File("h.tif"), 300, 200, 64);
    WriteColoursCog(folder.File("c.tif"), 300, 200, 64, "JPEG");
    TileSource source;
    TileSource reference;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(folder.File("h.tif").c_str(), folder.File("c.tif").c_str(),
                                   &source, &why))
        << why;
    ASSERT_TRUE(OpenTiffTileSource(folder.File("h.tif").c_str(), folder.File("c.tif").c_str(),
                                   &reference, &why));
    TileStore* store = StartTileStore(source, {40 * TileBytes(source), 3});
    for (int level = 0; level < reference.shape.levelCount; ++level) {
        for (int row = 0; row < reference.shape.TilesDown(level); ++row) {
            for (int column = 0; column < reference.shape.TilesAcross(level); ++column) {
                TileKey key{level, column, row};
                const TileData* tile = WaitForTile(store, key);
                ASSERT_NE(nullptr, tile);
                TileData read = *tile;
                ASSERT_TRUE(reference.read(reference.state, key, &read, &why)) << why;
                EXPECT_EQ(read.heights, tile->heights);
                EXPECT_EQ(read.rgb, tile->rgb);
                EXPECT_FALSE(TileFailed(store, key));
                EndTileFrame(store);
            }
        }
    }
    StopTileStore(store);
    CloseTileSource(&reference);
}

// A long run of frames, each asking for tiles at random and using those it finds: the resident
// bytes never pass the budget, and every tile found holds its own samples.
TEST(TileStoreTest, TheBudgetHoldsThroughALongRunOfFrames) {
    GeneratedPyramid pyramid;
    pyramid.shape = Shape(2048, 1536, 64, 6);
    pyramid.colours = true;
    const int kBudgetTiles = 24;
    std::size_t budget = Budget(pyramid, kBudgetTiles);
    TileStore* store = StartTileStore(GeneratedSource(&pyramid), {budget, 3});
    std::mt19937 random(30);
    int found = 0;
    int wrong = 0;
    std::size_t mostResident = 0;
    for (int frame = 0; frame < 400; ++frame) {
        for (int ask = 0; ask < 30; ++ask) {
            int level = static_cast<int>(random() % 3);
            TileKey key{
                level,
                static_cast<int>(random() %
                                 static_cast<unsigned>(pyramid.shape.TilesAcross(level))),
                static_cast<int>(random() % static_cast<unsigned>(pyramid.shape.TilesDown(level)))};
            RequestTile(store, key, static_cast<float>(random() % 100));
            if (const TileData* tile = FindTile(store, key)) {
                ++found;
                wrong += !HoldsGeneratedTile(pyramid, key, *tile);
            }
            mostResident = std::max(mostResident, ResidentBytes(store));
        }
        EndTileFrame(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopTileStore(store);
    EXPECT_LE(mostResident, budget);
    EXPECT_GT(mostResident, budget / 2);
    EXPECT_GT(found, 100);
    EXPECT_EQ(0, wrong);
    EXPECT_GT(pyramid.reads.load(), kBudgetTiles);
}

TEST(TileStoreTest, TheTileUsedLongestAgoGoesAndNoneUsedInTheFrame) {
    GeneratedPyramid pyramid;
    pyramid.shape = Shape(512, 512, 64, 4);
    // The kept top tile and three more.
    TileStore* store = StartTileStore(GeneratedSource(&pyramid), {Budget(pyramid, 4), 1});
    const TileKey a{0, 0, 0}, b{0, 1, 0}, c{0, 2, 0}, d{0, 3, 0}, e{0, 4, 0};
    for (TileKey key : {a, b, c}) {
        ASSERT_NE(nullptr, WaitForTile(store, key));
        EndTileFrame(store);
    }
    ASSERT_NE(nullptr, FindTile(store, a));
    ASSERT_NE(nullptr, WaitForTile(store, d));
    EXPECT_EQ(nullptr, FindTile(store, b)) << "b was used longest ago";
    EndTileFrame(store);

    // Every slot but the kept one holds a tile used in this frame: e waits for the next.
    for (TileKey key : {a, c, d}) {
        ASSERT_NE(nullptr, FindTile(store, key));
    }
    RequestTile(store, e, 1.0f);
    int readsBefore = pyramid.reads.load();
    // Nothing is to happen here: the loader has had its chance to evict.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(readsBefore, pyramid.reads.load());
    EXPECT_EQ(nullptr, FindTile(store, e));
    for (TileKey key : {a, c, d}) {
        const TileData* tile = FindTile(store, key);
        ASSERT_NE(nullptr, tile);
        EXPECT_TRUE(HoldsGeneratedTile(pyramid, key, *tile));
    }
    EndTileFrame(store);

    ASSERT_NE(nullptr, FindTile(store, c));
    ASSERT_NE(nullptr, FindTile(store, d));
    ASSERT_NE(nullptr, WaitForTile(store, e));
    EXPECT_EQ(nullptr, FindTile(store, a));
    EXPECT_NE(nullptr, FindTile(store, TileKey{3, 0, 0})) << "the coarsest level stays";
    StopTileStore(store);
}

TEST(TileStoreTest, LoadersTakeTheHighestRequestAndTheNewestCallWins) {
    GeneratedPyramid pyramid;
    pyramid.shape = Shape(512, 512, 64, 4);
    TileStore* store = StartTileStore(GeneratedSource(&pyramid), {Budget(pyramid, 30), 1});
    pyramid.CloseGate();
    const TileKey first{0, 0, 0}, low{0, 1, 0}, middle{0, 2, 0}, high{0, 3, 0}, raised{0, 4, 0},
        dropped{0, 5, 0};
    RequestTile(store, first, 1.0f);
    // The loader holds `first` at the gate once it has been logged.
    for (auto end = Clock::now() + kPatience;
         pyramid.ReadOrder().size() < 2 && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(2u, pyramid.ReadOrder().size());
    RequestTile(store, dropped, 100.0f);
    EndTileFrame(store);
    EndTileFrame(store); // dropped was not asked for again
    RequestTile(store, low, 2.0f);
    RequestTile(store, raised, 1.0f);
    RequestTile(store, high, 9.0f);
    RequestTile(store, middle, 5.0f);
    RequestTile(store, raised, 20.0f);
    pyramid.OpenGate();
    ASSERT_NE(nullptr, WaitForTile(store, low));
    std::vector<TileKey> order = pyramid.ReadOrder();
    const std::vector<TileKey> wanted = {TileKey{3, 0, 0}, first, raised, high, middle, low};
    ASSERT_EQ(wanted.size(), order.size());
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        EXPECT_TRUE(wanted[index] == order[index]) << index;
    }
    StopTileStore(store);
}

TEST(TileStoreTest, StoppingWithRequestsInFlightEndsAfterTheTilesBeingRead) {
    GeneratedPyramid pyramid;
    pyramid.shape = Shape(2048, 2048, 64, 6);
    TileStore* store = StartTileStore(GeneratedSource(&pyramid), {Budget(pyramid, 300), 2});
    pyramid.readDelayMs = 50;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            RequestTile(store, TileKey{0, column, row}, 1.0f);
        }
    }
    for (auto end = Clock::now() + kPatience;
         pyramid.ReadOrder().size() < 3 && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto start = Clock::now();
    StopTileStore(store);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Reading the 256 requests on two loaders would take 6.4 s.
    EXPECT_LT(seconds, 1.5);
    EXPECT_LT(pyramid.reads.load(), 40);
}

// Asks for the full-size level's tiles of a 300 x 200 pyramid in tiles of 64 every frame until
// each has been resident or failed for 20 frames running (or the patience ends): every one of
// them is resident but `failed`, which has failed.
void ExpectAllLoadedBut(TileStore* store, TileKey failed) {
    int settled = 0;
    for (auto end = Clock::now() + kPatience; settled < 20 && Clock::now() < end;) {
        bool waiting = false;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 5; ++column) {
                TileKey key{0, column, row};
                RequestTile(store, key, 1.0f);
                waiting = waiting || (FindTile(store, key) == nullptr && !TileFailed(store, key));
            }
        }
        EndTileFrame(store);
        settled = waiting ? 0 : settled + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            TileKey key{0, column, row};
            EXPECT_EQ(key == failed, TileFailed(store, key)) << column << " " << row;
            EXPECT_EQ(key == failed, FindTile(store, key) == nullptr) << column << " " << row;
        }
    }
}

TEST(TileStoreTest, ADamagedTileIsNamedOnceAndTheOthersStillLoad) {
    for (const TileDamage& damage : kTileDamages) {
        SCOPED_TRACE(damage.name);
        TempFolder folder;
        std::string path = folder.File("h.tif");
        WriteHeightsCog(path, 300, 200, 64);
        // The full-size level's tiles come last in the file.
        TileAt last = LastTileInFile(path);
        ASSERT_EQ(0, last.level);
        TileKey damaged{0, last.column, last.row};
        damage.damage(path, TileExtentInFile(path, 0, last.column, last.row));
        TileSource source;
        std::string why;
        ASSERT_TRUE(OpenTiffTileSource(path.c_str(), nullptr, &source, &why)) << why;
        CapturedDiagnostics diagnostics;
        TileStore* store = StartTileStore(source, {30 * TileBytes(source), 2});
        ExpectAllLoadedBut(store, damaged);
        StopTileStore(store);
        ASSERT_EQ(1u, diagnostics.Lines().size()) << diagnostics.Text();
        std::string named = "veltra: tile (level 0, column " + std::to_string(last.column) +
                            ", row " + std::to_string(last.row) + ") of the heights file \"" +
                            path + "\" cannot be read: ";
        EXPECT_EQ(0u, diagnostics.Lines()[0].rfind(named, 0)) << diagnostics.Lines()[0];
        EXPECT_NE(std::string::npos,
                  diagnostics.Lines()[0].find("; the viewer goes on without it"));
    }
}

// A remote source's tile whose bytes are not served: the file's reader names that problem, so
// the store writes nothing of its own; the tile is absent for good (its parent is drawn), and its
// neighbours, which the loaders read together with it, load.
TEST(TileStoreTest, ATileThatCannotBeFetchedIsNotNamedByTheStore) {
    TempFolder folder;
    std::string path = folder.File("h.tif");
    WriteHeightsCog(path, 300, 200, 64);
    TileKey unserved{0, 2, 1};
    TileExtent extent = TileExtentInFile(path, 0, unserved.column, unserved.row);
    FileRangeLog log;
    log.Fail({static_cast<std::uint64_t>(extent.offset), static_cast<std::uint64_t>(extent.bytes)});
    RemoteTileFile heights{RangeReader(), path};
    ASSERT_TRUE(OpenFileRangeReader(path, &log, &heights.reader));
    TileSource source;
    std::string why;
    ASSERT_TRUE(OpenRemoteTileSource(heights, RemoteTileFile(), &source, &why)) << why;
    CapturedDiagnostics diagnostics;
    TileStore* store = StartTileStore(source, {30 * TileBytes(source), 2});
    ExpectAllLoadedBut(store, unserved);
    StopTileStore(store);
    EXPECT_EQ("", diagnostics.Text());
}

} // namespace
