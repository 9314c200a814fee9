#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a tiled scene's tiles come from: a pyramid of levels, level 0 the finest, each level
// half the size of the one below, every level cut into tiles of the same side.

struct TileKey {
    int level = 0;
    int column = 0;
    int row = 0;
};
bool operator==(TileKey a, TileKey b);

struct PyramidShape {
    // The finest level, in samples.
    int width = 0, height = 0;
    // Samples a tile side, every level.
    int tileSize = 256;
    // The finest level and the overviews.
    int levelCount = 0;
    // ceil(width / 2^level), ceil(height / 2^level).
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    int TilesAcross(int level) const;
    int TilesDown(int level) const;
};

// One tile's samples, tileSize x tileSize, row by row; samples past the level's edge and
// nodata hold kNodataSample; rgb holds 3 bytes a sample (empty when the scene has no colours).
struct TileData {
    std::vector<std::uint16_t> heights;
    std::vector<std::uint8_t> rgb;
};

// Where tiles come from: a file pair read with libtiff, or (in tests) a generated pyramid.
struct TileSource {
    PyramidShape shape;
    void* state = nullptr;
    // Fills `tile` (already sized); false with `why` for a damaged or unreadable tile.
    bool (*read)(void* state, TileKey key, TileData* tile, std::string* why) = nullptr;
    void (*close)(void* state) = nullptr;
};

bool OpenTiffTileSource(const char* heightsPath, const char* coloursPath, TileSource* source,
                        std::string* why);
void CloseTileSource(TileSource* source);
