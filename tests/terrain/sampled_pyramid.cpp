/*
 * Builds a height pyramid in memory and implements the tile store over it, with no thread or file
 * behind the reads. MakePyramid fills the finest level from the rule and averages upwards until
 * one tile covers the map; GeneratedTileSource wraps the result in a source whose read callback
 * copies out one tile. The store numbers the tiles once at the start, and that number ties
 * together a tile's data and its flags. RequestTile only marks a tile, EndTileFrame does the
 * reading, and FindTile hands out what has been read, so a tile is found at the earliest after the
 * EndTileFrame that follows its request.
 */
#include "tests/terrain/sampled_pyramid.h"

#include "terrain/heightmap_format.h"
#include "terrain/tile_store.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

std::vector<std::uint8_t> ColoursOf(const std::vector<std::uint16_t>& heights) {
    std::vector<std::uint8_t> rgb(heights.size() * 3);
    for (std::size_t s = 0; s < heights.size(); ++s) {
        // With 256 samples to a unit, h stays within 0 to 255, so 255 - h cannot go below zero. A
        // height of 100 gives the colour 100, 155, 188, the last from 700 % 256.
        int h = heights[s] / kWordSamplesPerUnit;
        rgb[3 * s] = static_cast<std::uint8_t>(h);
        rgb[3 * s + 1] = static_cast<std::uint8_t>(255 - h);
        rgb[3 * s + 2] = static_cast<std::uint8_t>((h * 7) % 256);
    }
    return rgb;
}

bool ReadGenerated(void* state, TileKey key, TileData* tile, std::string* why) {
    const auto* pyramid = static_cast<const SampledPyramid*>(state);
    // Checked before anything is written, so a failing read leaves the tile's old contents as they
    // were.
    if (std::find(pyramid->damaged.begin(), pyramid->damaged.end(), key) !=
        pyramid->damaged.end()) {
        *why = "the tile's data is damaged";
        return false;
    }
    const PyramidShape& shape = pyramid->shape;
    int t = shape.tileSize;
    int levelWidth = shape.LevelWidth(key.level);
    int levelHeight = shape.LevelHeight(key.level);
    const std::vector<std::uint16_t>& level = pyramid->levels[key.level];
    for (int j = 0; j < t; ++j) {
        for (int i = 0; i < t; ++i) {
            int x = key.column * t + i;
            int z = key.row * t + j;
            // The last tile across or down may stick out past the level. With a level 5 wide and
            // tiles of 4, column 1 covers x from 4 to 7 and only x = 4 is copied; without the
            // test, x = 5 would index into the next row.
            if (x >= levelWidth || z >= levelHeight) {
                continue;
            }
            std::size_t from = static_cast<std::size_t>(z) * levelWidth + x;
            tile->heights[j * t + i] = level[from];
            // An empty rgb means that the store made no room for colours, which is also when the
            // pyramid has none to index.
            for (std::size_t c = 0; c < 3 && !tile->rgb.empty(); ++c) {
                tile->rgb[(j * t + i) * 3 + c] = pyramid->colours[key.level][from * 3 + c];
            }
        }
    }
    FillPastTheEdge(shape, key, tile);
    return true;
}

} // namespace

SampledPyramid MakePyramid(int width, int height, int tileSize, const TileSampleRule& sample,
                           bool withColours) {
    SampledPyramid pyramid;
    PyramidShape& shape = pyramid.shape;
    shape.width = width;
    shape.height = height;
    shape.tileSize = tileSize;
    std::vector<std::uint16_t> finest(static_cast<std::size_t>(width) * height);
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            finest[static_cast<std::size_t>(z) * width + x] = sample(x, z);
        }
    }
    pyramid.levels.push_back(std::move(finest));
    shape.levelCount = 1;
    // Goes on until a single tile covers the level both ways, so a long narrow map keeps halving
    // after its short side fits. levelCount doubles as the index of the level about to be made.
    while (shape.TilesAcross(shape.levelCount - 1) > 1 ||
           shape.TilesDown(shape.levelCount - 1) > 1) {
        int level = shape.levelCount;
        int w = shape.LevelWidth(level);
        int h = shape.LevelHeight(level);
        int belowWidth = shape.LevelWidth(level - 1);
        int belowHeight = shape.LevelHeight(level - 1);
        // Refers into pyramid.levels, so it must not be used after the push_back below, which may
        // move the level vectors.
        const std::vector<std::uint16_t>& below = pyramid.levels.back();
        std::vector<std::uint16_t> coarse(static_cast<std::size_t>(w) * h);
        for (int z = 0; z < h; ++z) {
            for (int x = 0; x < w; ++x) {
                long sum = 0;
                int count = 0;
                for (int dz = 0; dz < 2; ++dz) {
                    for (int dx = 0; dx < 2; ++dx) {
                        int bx = 2 * x + dx;
                        int bz = 2 * z + dz;
                        // The two by two block may reach past the level below at its right or
                        // bottom edge; what lies outside is not counted.
                        if (bx < belowWidth && bz < belowHeight) {
                            std::uint16_t s = below[static_cast<std::size_t>(bz) * belowWidth + bx];
                            if (s != kNodataSample) {
                                sum += s;
                                ++count;
                            }
                        }
                    }
                }
                // Rounds to the nearest, halves upwards: 10 and 11 give (21 + 1) / 2 = 11, while
                // 10, 11 and 13 give (34 + 1) / 3 = 11. A sample with nothing valid under it is
                // nodata itself, which also avoids dividing by zero.
                coarse[static_cast<std::size_t>(z) * w + x] =
                    count == 0 ? kNodataSample
                               : static_cast<std::uint16_t>((sum + count / 2) / count);
            }
        }
        pyramid.levels.push_back(std::move(coarse));
        ++shape.levelCount;
    }
    if (withColours) {
        for (const auto& level : pyramid.levels) {
            pyramid.colours.push_back(ColoursOf(level));
        }
    }
    return pyramid;
}

TileSource GeneratedTileSource(const SampledPyramid* pyramid) {
    TileSource source;
    source.shape = pyramid->shape;
    // The state pointer is not const, but ReadGenerated casts it back to const and only reads. The
    // shape is copied above, while the samples stay in the caller's pyramid, so there is nothing
    // to close.
    source.state = const_cast<SampledPyramid*>(pyramid);
    source.read = ReadGenerated;
    source.close = nullptr;
    source.hasColours = !pyramid->colours.empty();
    return source;
}

// The test store: every tile the pyramid has, made room for at the start so that no frame
// allocates; a tile becomes resident at the EndTileFrame of a frame that requested it.
struct TileStore {
    TileSource source;
    // Keyed by level, column and row in that order; the value indexes the four vectors below,
    // which have equal lengths.
    std::map<std::tuple<int, int, int>, int> slots;
    std::vector<TileData> tiles;
    std::vector<char> requested;
    std::vector<char> resident;
    std::vector<char> failed;
    bool held = false;
    int reads = 0;

    // Gives -1 for a tile outside the pyramid, which callers must test before indexing.
    int SlotOf(TileKey key) const {
        auto found = slots.find({key.level, key.column, key.row});
        return found == slots.end() ? -1 : found->second;
    }
};

// The options are ignored, since room is made for every tile.
TileStore* StartTileStore(TileSource source, TileStoreOptions) {
    auto* store = new TileStore;
    store->source = source;
    const PyramidShape& shape = source.shape;
    std::size_t samples = static_cast<std::size_t>(shape.tileSize) * shape.tileSize;
    bool colours = source.hasColours;
    for (int level = 0; level < shape.levelCount; ++level) {
        for (int row = 0; row < shape.TilesDown(level); ++row) {
            for (int column = 0; column < shape.TilesAcross(level); ++column) {
                store->slots[{level, column, row}] = static_cast<int>(store->tiles.size());
                TileData tile;
                tile.heights.resize(samples);
                tile.rgb.resize(colours ? samples * 3 : 0);
                store->tiles.push_back(std::move(tile));
            }
        }
    }
    store->requested.assign(store->tiles.size(), 0);
    store->resident.assign(store->tiles.size(), 0);
    store->failed.assign(store->tiles.size(), 0);
    return store;
}

// The source lives inside the store, so it is closed before the store is deleted.
void StopTileStore(TileStore* store) {
    CloseTileSource(&store->source);
    delete store;
}

// Asking repeatedly in a frame still costs one read, and a tile outside the pyramid is ignored.
// The last argument has no effect.
void RequestTile(TileStore* store, TileKey key, float) {
    int slot = store->SlotOf(key);
    if (slot >= 0) {
        store->requested[slot] = 1;
    }
}

// The tile vector does not grow after the start, so the pointer lasts until StopTileStore, though
// a later read of the same tile overwrites what it points to.
const TileData* FindTile(TileStore* store, TileKey key) {
    int slot = store->SlotOf(key);
    return slot >= 0 && store->resident[slot] ? &store->tiles[slot] : nullptr;
}

void EndTileFrame(TileStore* store) {
    // The marks are kept while held, so the first call after the hold ends reads everything asked
    // for in the meantime.
    if (store->held) {
        return;
    }
    for (const auto& [key, slot] : store->slots) {
        if (!store->requested[slot]) {
            continue;
        }
        store->requested[slot] = 0;
        std::string why;
        TileKey tileKey{std::get<0>(key), std::get<1>(key), std::get<2>(key)};
        // Reads straight into the slot. A resident tile that is requested again is read again, and
        // if that read fails it stops being resident. A tile that nobody requests stays as it is.
        bool read = store->source.read(store->source.state, tileKey, &store->tiles[slot], &why);
        store->resident[slot] = read ? 1 : 0;
        store->failed[slot] = read ? 0 : 1;
        // Failed reads count too.
        ++store->reads;
    }
}

bool TileFailed(TileStore* store, TileKey key) {
    int slot = store->SlotOf(key);
    return slot >= 0 && store->failed[slot];
}

// Counts two bytes for each height sample of the resident tiles and leaves the colours out.
std::size_t ResidentBytes(const TileStore* store) {
    std::size_t bytes = 0;
    for (std::size_t slot = 0; slot < store->tiles.size(); ++slot) {
        bytes += store->resident[slot] ? store->tiles[slot].heights.size() * 2 : 0;
    }
    return bytes;
}

void HoldTileReads(TileStore* store, bool hold) {
    store->held = hold;
}

int TilesRead(const TileStore* store) {
    return store->reads;
}
