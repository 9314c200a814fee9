#pragma once

#include "media/range_reader.h"

#include <cstdint>
#include <string>
#include <vector>

// Where a tiled scene's tiles come from. A tiled scene is a pyramid of square tiles of 16-bit
// heights (height x 256, as a .r16 map holds them) and, when it has colours, of RGB colours of
// the same shape: level 0 at the full resolution, each level above it half the size of the one
// below, down to one tile. The viewer's files are a pair of Cloud Optimized GeoTIFFs (the
// heights, one band UInt16; the colours, three bands of bytes), read here with libtiff; the
// tests also make pyramids of their own. A source is read on several loader threads at once.

// A tile of the pyramid: level 0 is the finest; column and row count tiles from the level's
// north-west corner, as the files store them.
struct TileKey {
    int level = 0;
    int column = 0;
    int row = 0;
};
bool operator==(TileKey a, TileKey b);

// The pyramid's size and tiling.
struct PyramidShape {
    int width = 0, height = 0;       // finest level, samples
    int tileSize = 256;              // samples a tile side, every level
    int levelCount = 0;              // finest + overviews
    int LevelWidth(int level) const; // ceil(width / 2^level)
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
    // Whether its tiles have colours: the store sizes their rgb.
    bool hasColours = false;
    void* state = nullptr;
    // Fills `tile` (already sized); false with `why` for a damaged or unreadable tile, or with
    // `why` empty when the bytes could not be fetched and the file's reader has named that
    // problem itself. Called on several threads at once.
    bool (*read)(void* state, TileKey key, TileData* tile, std::string* why) = nullptr;
    // For a source whose tiles are best read several at a time (a remote one, where each read is
    // a request to a server): reads the `count` tiles of `keys`, of one level and in one row,
    // each column the one after the last, into `tiles` (each already sized), as `read` reads one,
    // with neighbouring tiles' bytes taken in one read of the file; each tile's outcome in
    // `read` and `why`. Null for a source that reads one tile at a time.
    void (*readTogether)(void* state, const TileKey* keys, TileData* const* tiles, int count,
                         bool* read, std::string* why) = nullptr;
    void (*close)(void* state) = nullptr;
    // The bytes its reads have taken from its files so far (the tiles' compressed data); null
    // for a source that reads no files.
    std::uint64_t (*bytesRead)(const void* state) = nullptr;
};

// Opens the heights file and, unless `coloursPath` is null or empty, the colours file, after
// checking that they are in the viewer's profile: the heights one band of 16-bit unsigned
// samples, both tiled in square tiles of one size (16 to 1024 samples a side) at every level,
// each overview half the size of the level below it (rounded up, or down as GDAL's COG driver
// rounds; a level rounded down has kNodataSample in the column or row it lacks) down to at most
// one tile, the colours three bands of bytes with the heights' size and levels. False with `why`,
// in a user's words naming the file, for a file that cannot be read or is not in the profile. Past
// the open, a tile that cannot be read (a truncated file, damaged compressed data) fails alone:
// read says why.
bool OpenTiffTileSource(const char* heightsPath, const char* coloursPath, TileSource* source,
                        std::string* why);

// A remote file of a tiled scene: the reader of its bytes and its name in messages (its URL
// without credentials; never empty).
struct RemoteTileFile {
    RangeReader reader;
    std::string name;
};

// As OpenTiffTileSource, for files read through their readers (the source takes them, and
// closes them on a refusal too); `colours` with no reader for a scene without colours. Its
// tiles are read several at a time (readTogether), each tile's compressed bytes read through the
// reader and decoded in memory, neighbouring tiles in one read.
bool OpenRemoteTileSource(RemoteTileFile heights, RemoteTileFile colours, TileSource* source,
                          std::string* why);

// Closes the source's files and empties it; nothing for an empty source.
void CloseTileSource(TileSource* source);

// The most tiles a pyramid holds in all its levels: the store keeps 4 bytes of index for
// every tile (16 MB at most; a 262144 x 262144 map of 256-sample tiles has 1.4 million).
constexpr long long kMostPyramidTiles = 1LL << 22;

// The tiles of all the pyramid's levels.
long long PyramidTileCount(const PyramidShape& shape);

// Whether the pyramid has the tile of `key`.
bool IsTileOf(const PyramidShape& shape, TileKey key);

// The neutral grey of nodata in colours, in each of red, green and blue.
constexpr std::uint8_t kNodataGrey = 128;

// Samples of a level's edge tiles that lie past the level's edge get kNodataSample and, in
// colours, the neutral grey of nodata: what every source gives there whatever its file holds.
void FillPastTheEdge(const PyramidShape& shape, TileKey key, TileData* tile);
