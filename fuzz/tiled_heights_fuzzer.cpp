// Fuzzes the tiled scene's heights reader: a fuzzed file opened as a tiled scene's heights
// (OpenTiffTileSource, with libtiff), and, when it opens, its tiles read. It promises a reason
// for every refusal and every tile that fails, a pyramid whose levels halve down to one tile,
// and kNodataSample past each level's edge in every tile it reads.

#include "fuzz/fuzz_input_file.h"
#include "terrain/heightmap_format.h"
#include "terrain/tile_source.h"

#include <algorithm>

namespace {

// The tiles read of each level at most, so that a file of many tiles stays quick to fuzz.
constexpr int kTilesReadOfALevel = 16;

void CheckPastTheEdge(const PyramidShape& shape, TileKey key, const TileData& tile) {
    int size = shape.tileSize;
    int across = std::min(size, shape.LevelWidth(key.level) - key.column * size);
    int down = std::min(size, shape.LevelHeight(key.level) - key.row * size);
    for (int row = 0; row < size; ++row) {
        for (int column = row < down ? across : 0; column < size; ++column) {
            Require(tile.heights[static_cast<std::size_t>(row * size + column)] == kNodataSample,
                    "samples past the level's edge are nodata");
        }
    }
}

void ReadTiles(const TileSource& source) {
    const PyramidShape& shape = source.shape;
    TileData tile;
    tile.heights.resize(static_cast<std::size_t>(shape.tileSize) * shape.tileSize);
    for (int level = 0; level < shape.levelCount; ++level) {
        int tiles = std::min(kTilesReadOfALevel, shape.TilesAcross(level) * shape.TilesDown(level));
        for (int index = 0; index < tiles; ++index) {
            TileKey key{level, index % shape.TilesAcross(level), index / shape.TilesAcross(level)};
            std::string why;
            if (source.read(source.state, key, &tile, &why)) {
                CheckPastTheEdge(shape, key, tile);
            } else {
                Require(!why.empty(), "a tile that fails says why");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = WriteInput("fuzz.tif", data, size);
    TileSource source;
    std::string why;
    if (!OpenTiffTileSource(path, nullptr, &source, &why)) {
        Require(!why.empty(), "a refused file says why");
        Require(source.read == nullptr, "a refused file leaves the source empty");
        return 0;
    }
    const PyramidShape& shape = source.shape;
    int top = shape.levelCount - 1;
    Require(shape.levelCount >= 1 && shape.TilesAcross(top) == 1 && shape.TilesDown(top) == 1,
            "the pyramid's levels halve down to one tile");
    Require(PyramidTileCount(shape) <= kMostPyramidTiles, "the pyramid fits the store's index");
    ReadTiles(source);
    CloseTileSource(&source);
    return 0;
}
