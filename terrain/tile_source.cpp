#include "terrain/tile_source.h"

#include "media/escaped_text.h"
#include "terrain/heightmap_format.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// The largest block libtiff may allocate for one file's directory or tile: a damaged
// directory that claims more is refused instead of taking the memory.
constexpr tmsize_t kLargestTiffAllocation = 256 << 20;

// The widest and tallest pyramid: its levels' sides and tile counts stay well within an int.
constexpr std::uint32_t kLargestSide = 1u << 24;

// The tile sides the store takes: 16 (the least that TIFF allows) to 1024 samples, 5 MB a tile
// with its colours.
constexpr std::uint32_t kSmallestTile = 16;
constexpr std::uint32_t kLargestTile = 1024;

// Directories past this many are not levels of a pyramid of kMostPyramidTiles.
constexpr int kMostLevels = 32;

int ScaledDown(int side, int level) {
    long long scale = 1LL << level;
    return static_cast<int>((side + scale - 1) / scale);
}

int TilesAlong(int samples, int tileSize) {
    return (samples + tileSize - 1) / tileSize;
}

// Nodata in every sample of the tile outside its first `across` x `down` samples.
void FillPast(int size, int across, int down, TileData* tile) {
    for (int row = 0; row < size; ++row) {
        std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(size);
        std::size_t from = start + static_cast<std::size_t>(row < down ? across : 0);
        std::size_t end = start + static_cast<std::size_t>(size);
        std::fill(tile->heights.begin() + static_cast<std::ptrdiff_t>(from),
                  tile->heights.begin() + static_cast<std::ptrdiff_t>(end), kNodataSample);
        if (!tile->rgb.empty()) {
            std::fill(tile->rgb.begin() + static_cast<std::ptrdiff_t>(3 * from),
                      tile->rgb.begin() + static_cast<std::ptrdiff_t>(3 * end), kNodataGrey);
        }
    }
}

// One open TIFF file with libtiff's last error for it. libtiff handles are not shared across
// threads: each loader thread reads through handles of its own.
struct TiffHandle {
    TIFF* tiff = nullptr;
    std::string lastError;
    // The level whose directory is current; -1 for none.
    int level = -1;

    ~TiffHandle() {
        if (tiff != nullptr) {
            TIFFClose(tiff);
        }
    }
};

// libtiff's messages go to the handle they are about, never to the terminal.
int KeepError(TIFF*, void* userData, const char*, const char* format, std::va_list arguments) {
    char text[400];
    std::vsnprintf(text, sizeof text, format, arguments);
    *static_cast<std::string*>(userData) = text;
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, std::va_list) {
    return 1;
}

bool OpenTiff(const std::string& path, TiffHandle* handle) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        handle->lastError = "out of memory";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &handle->lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLargestTiffAllocation);
    // "O": the tiles' offsets are read as tiles are, not all at the directory's reading, so
    // that moving between levels costs little. "m": read, not mapped, so that the pages of the
    // file around each tile read (the system maps a stretch about each page touched) do not
    // count in the process's memory, more of them the more tiles a flight reads.
    handle->tiff = TIFFOpenExt(path.c_str(), "rOm", options);
    TIFFOpenOptionsFree(options);
    return handle->tiff != nullptr;
}

// What a file of the pyramid is, for the messages and the checks of its samples.
struct FileRole {
    const char* name; // "heights file"
    int bands;
    int bits;
    const char* wanted; // what the profile holds, in a user's words
};

constexpr FileRole kHeightsRole = {"heights file", 1, 16,
                                   "one band of 16-bit unsigned samples (the height x 256)"};
constexpr FileRole kColoursRole = {"colours file", 3, 8,
                                   "three bands of 8-bit unsigned samples (red, green, blue)"};

std::string FileText(const FileRole& role, const std::string& path) {
    return std::string("the ") + role.name + " \"" + EscapedText(path) + "\"";
}

std::string LevelText(int level) {
    return level == 0 ? "its full-size image" : "its overview " + std::to_string(level);
}

// One directory of the file: a level of the pyramid.
struct TiffLevel {
    toff_t offset = 0;
    std::uint32_t width = 0, height = 0;
    bool tiled = false;
    std::uint32_t tileWidth = 0, tileHeight = 0;
    std::uint16_t bands = 0, bits = 0, format = 0, planar = 0, compression = 0, photometric = 0;
};

TiffLevel CurrentLevel(TIFF* tiff) {
    TiffLevel level;
    level.offset = TIFFCurrentDirOffset(tiff);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &level.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &level.height);
    level.tiled = TIFFIsTiled(tiff) != 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &level.tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &level.tileHeight);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &level.bands);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &level.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &level.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &level.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &level.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &level.photometric);
    return level;
}

// The file's levels in directory order, masks passed over; false with `why` for a damaged
// directory.
bool ReadLevels(TiffHandle* handle, const std::string& what, std::vector<TiffLevel>* levels,
                std::string* why) {
    do {
        std::uint32_t subfileType = 0;
        TIFFGetFieldDefaulted(handle->tiff, TIFFTAG_SUBFILETYPE, &subfileType);
        if ((subfileType & FILETYPE_MASK) == 0) {
            levels->push_back(CurrentLevel(handle->tiff));
        }
        handle->lastError.clear();
    } while (static_cast<int>(levels->size()) <= kMostLevels && TIFFReadDirectory(handle->tiff));
    if (!handle->lastError.empty()) {
        *why = what + " is damaged: " + EscapedText(handle->lastError);
        return false;
    }
    return true;
}

std::string SampleText(const TiffLevel& level) {
    const char* kind = level.format == SAMPLEFORMAT_IEEEFP ? "floating-point"
                       : level.format == SAMPLEFORMAT_INT  ? "signed"
                       : level.format == SAMPLEFORMAT_UINT ? "unsigned"
                                                           : "untyped";
    std::string bands = level.bands == 1 ? "one band" : std::to_string(level.bands) + " bands";
    return bands + " of " + std::to_string(level.bits) + "-bit " + kind + " samples";
}

bool CheckSamples(const FileRole& role, const std::string& what, const TiffLevel& level, int index,
                  std::string* why) {
    std::string where = what + (index == 0 ? "" : " (" + LevelText(index) + ")");
    if (level.bands != role.bands || level.bits != role.bits || level.format != SAMPLEFORMAT_UINT) {
        *why = where + " holds " + SampleText(level) + "; a tiled scene's " + role.name +
               " holds " + role.wanted;
        return false;
    }
    if (level.bands > 1 && level.planar != PLANARCONFIG_CONTIG) {
        *why = where + " stores its bands apart; a tiled scene's " + role.name +
               " stores them together, sample by sample";
        return false;
    }
    if (level.bands == 3 && level.photometric != PHOTOMETRIC_RGB &&
        !(level.photometric == PHOTOMETRIC_YCBCR && level.compression == COMPRESSION_JPEG)) {
        *why = where + " does not hold red, green and blue";
        return false;
    }
    if (!TIFFIsCODECConfigured(level.compression)) {
        *why = where + " is compressed in a way (TIFF compression " +
               std::to_string(level.compression) + ") that this viewer cannot read";
        return false;
    }
    return true;
}

// Whether a level's side is the full side halved `level` times, rounded up or down: GDAL's
// COG driver rounds its overviews' sides down, other tools round them up.
bool IsHalved(std::uint32_t side, int fullSide, int level) {
    long long scale = 1LL << level;
    return side == static_cast<std::uint32_t>(fullSide / scale) ||
           side == static_cast<std::uint32_t>(ScaledDown(fullSide, level));
}

// The tiling and the halving of every level, against the full-size image's.
bool CheckTiling(const std::string& what, const std::vector<TiffLevel>& levels, PyramidShape* shape,
                 std::string* why) {
    const TiffLevel& full = levels[0];
    const char* profile = "; a tiled scene's files are Cloud Optimized GeoTIFFs as veltra-import "
                          "writes them";
    if (full.width == 0 || full.height == 0 || full.width > kLargestSide ||
        full.height > kLargestSide) {
        *why = what + " is " + std::to_string(full.width) + " x " + std::to_string(full.height) +
               " samples; a tiled scene is 1 to " + std::to_string(kLargestSide) +
               " samples a side";
        return false;
    }
    shape->width = static_cast<int>(full.width);
    shape->height = static_cast<int>(full.height);
    shape->tileSize = static_cast<int>(full.tileWidth);
    shape->levelCount = static_cast<int>(levels.size());
    for (int index = 0; index < shape->levelCount; ++index) {
        const TiffLevel& level = levels[static_cast<std::size_t>(index)];
        std::string where = what + (index == 0 ? "" : " (" + LevelText(index) + ")");
        if (!level.tiled) {
            *why = where + " is stored in strips, not in tiles" + profile;
            return false;
        }
        if (level.tileWidth == 0 || level.tileWidth != level.tileHeight) {
            *why = where + " has tiles of " + std::to_string(level.tileWidth) + " x " +
                   std::to_string(level.tileHeight) + " samples; a tiled scene's tiles are square";
            return false;
        }
        if (level.tileWidth < kSmallestTile || level.tileWidth > kLargestTile) {
            *why = where + " has tiles of " + std::to_string(level.tileWidth) +
                   " samples a side; a tiled scene's tiles are " + std::to_string(kSmallestTile) +
                   " to " + std::to_string(kLargestTile) + " samples a side";
            return false;
        }
        if (level.tileWidth != full.tileWidth) {
            *why = where + " has tiles of " + std::to_string(level.tileWidth) +
                   " samples a side where its full-size image has " +
                   std::to_string(full.tileWidth) + "; a tiled scene's tiles are one size";
            return false;
        }
        int wantedWidth = shape->LevelWidth(index);
        int wantedHeight = shape->LevelHeight(index);
        if (!IsHalved(level.width, shape->width, index) ||
            !IsHalved(level.height, shape->height, index)) {
            *why = where + " is " + std::to_string(level.width) + " x " +
                   std::to_string(level.height) + " samples where half the level below is " +
                   std::to_string(wantedWidth) + " x " + std::to_string(wantedHeight) + profile;
            return false;
        }
    }
    int top = shape->levelCount - 1;
    if (shape->TilesAcross(top) > 1 || shape->TilesDown(top) > 1) {
        *why = what + " has no overview of one tile (" + LevelText(top) + " is " +
               std::to_string(shape->LevelWidth(top)) + " x " +
               std::to_string(shape->LevelHeight(top)) + " samples)" + profile;
        return false;
    }
    if (PyramidTileCount(*shape) > kMostPyramidTiles) {
        *why = what + " has tiles of " + std::to_string(shape->tileSize) +
               " samples, too small for its size: more than " + std::to_string(kMostPyramidTiles) +
               " tiles" + profile;
        return false;
    }
    return true;
}

// A file of the pyramid as checked on opening: its path, its levels' directories and whether
// its tiles decode to RGB only when libtiff is asked to.
struct PyramidFile {
    std::string path;
    const FileRole* role = nullptr;
    std::vector<toff_t> levelOffsets;
    // Each level's size in the file, which may be a sample short of the shape's on a side.
    std::vector<std::pair<int, int>> levelSizes;
    bool jpegInYCbCr = false;
};

bool CheckFile(TiffHandle* handle, PyramidFile* file, PyramidShape* shape, std::string* why) {
    std::string what = FileText(*file->role, file->path);
    std::vector<TiffLevel> levels;
    if (!ReadLevels(handle, what, &levels, why)) {
        return false;
    }
    if (levels.empty()) {
        *why = what + " holds masks alone, no image";
        return false;
    }
    if (!CheckTiling(what, levels, shape, why)) {
        return false;
    }
    for (int index = 0; index < shape->levelCount; ++index) {
        const TiffLevel& level = levels[static_cast<std::size_t>(index)];
        if (!CheckSamples(*file->role, what, level, index, why)) {
            return false;
        }
        file->levelOffsets.push_back(level.offset);
        file->levelSizes.emplace_back(static_cast<int>(level.width),
                                      static_cast<int>(level.height));
    }
    file->jpegInYCbCr = levels[0].photometric == PHOTOMETRIC_YCBCR;
    return true;
}

bool SameShape(const PyramidShape& a, const PyramidShape& b) {
    return a.width == b.width && a.height == b.height && a.tileSize == b.tileSize &&
           a.levelCount == b.levelCount;
}

// Whether every level of the colours has the size of the heights' level, which may differ by
// the rounding of its halving; false with `why` for the first that does not.
bool SameLevelSizes(const PyramidFile& colours, const PyramidFile& heights, std::string* why) {
    for (std::size_t level = 0; level < colours.levelSizes.size(); ++level) {
        auto [width, height] = colours.levelSizes[level];
        auto [heightsWidth, heightsHeight] = heights.levelSizes[level];
        if (width != heightsWidth || height != heightsHeight) {
            *why = FileText(*colours.role, colours.path) + " (" +
                   LevelText(static_cast<int>(level)) + ") is " + std::to_string(width) + " x " +
                   std::to_string(height) + " samples where the heights' is " +
                   std::to_string(heightsWidth) + " x " + std::to_string(heightsHeight);
            return false;
        }
    }
    return true;
}

std::string ShapeText(const PyramidShape& shape) {
    return std::to_string(shape.width) + " x " + std::to_string(shape.height) +
           " samples in tiles of " + std::to_string(shape.tileSize) + " with " +
           std::to_string(shape.levelCount - 1) + " overviews";
}

// The handles of one reading thread: the heights' and, with colours, the colours'.
struct TiffReader {
    TiffHandle heights;
    TiffHandle colours;
};

struct TiffPyramid {
    PyramidShape shape;
    PyramidFile heights;
    PyramidFile colours; // no path: no colours
    std::mutex mutex;
    // Every reader made, and those that no thread reads through now, under the mutex.
    std::vector<std::unique_ptr<TiffReader>> readers;
    std::vector<TiffReader*> idle;
    // The compressed bytes of every tile read, added by the reading threads.
    std::atomic<std::uint64_t> bytesRead{0};
};

// Opens the files of the reader that are not open yet.
bool OpenReader(const TiffPyramid& pyramid, TiffReader* reader, std::string* why) {
    if (reader->heights.tiff == nullptr && !OpenTiff(pyramid.heights.path, &reader->heights)) {
        *why = FileText(kHeightsRole, pyramid.heights.path) +
               " cannot be opened: " + EscapedText(reader->heights.lastError);
        return false;
    }
    if (!pyramid.colours.path.empty() && reader->colours.tiff == nullptr &&
        !OpenTiff(pyramid.colours.path, &reader->colours)) {
        *why = FileText(kColoursRole, pyramid.colours.path) +
               " cannot be opened: " + EscapedText(reader->colours.lastError);
        return false;
    }
    return true;
}

// A reader that no other thread uses, made when every one is in use.
TiffReader* TakeReader(TiffPyramid* pyramid, std::string* why) {
    {
        std::lock_guard<std::mutex> lock(pyramid->mutex);
        if (!pyramid->idle.empty()) {
            TiffReader* reader = pyramid->idle.back();
            pyramid->idle.pop_back();
            return reader;
        }
    }
    auto reader = std::make_unique<TiffReader>();
    if (!OpenReader(*pyramid, reader.get(), why)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(pyramid->mutex);
    pyramid->readers.push_back(std::move(reader));
    return pyramid->readers.back().get();
}

void GiveBackReader(TiffPyramid* pyramid, TiffReader* reader) {
    std::lock_guard<std::mutex> lock(pyramid->mutex);
    pyramid->idle.push_back(reader);
}

std::string TileText(TileKey key) {
    return "tile (level " + std::to_string(key.level) + ", column " + std::to_string(key.column) +
           ", row " + std::to_string(key.row) + ")";
}

// Decodes the tile of `key` from `file` into `samples`, `bytes` long.
bool ReadTiffTile(const PyramidFile& file, int tileSize, TileKey key, TiffHandle* handle,
                  void* samples, std::size_t bytes, std::atomic<std::uint64_t>* bytesRead,
                  std::string* why) {
    auto what = [&] { return TileText(key) + " of " + FileText(*file.role, file.path); };
    handle->lastError.clear();
    if (handle->level != key.level) {
        handle->level = -1;
        if (!TIFFSetSubDirectory(handle->tiff,
                                 file.levelOffsets[static_cast<std::size_t>(key.level)])) {
            *why = what() + " cannot be read: " + EscapedText(handle->lastError);
            return false;
        }
        if (file.jpegInYCbCr) {
            TIFFSetField(handle->tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        handle->level = key.level;
    }
    std::uint32_t index =
        TIFFComputeTile(handle->tiff, static_cast<std::uint32_t>(key.column * tileSize),
                        static_cast<std::uint32_t>(key.row * tileSize), 0, 0);
    tmsize_t read = TIFFReadEncodedTile(handle->tiff, index, samples, static_cast<tmsize_t>(bytes));
    if (read != static_cast<tmsize_t>(bytes)) {
        std::string cause = !handle->lastError.empty() ? EscapedText(handle->lastError)
                            : read < 0                 ? std::string("its data are damaged")
                                                       : "it holds " + std::to_string(read) +
                                             " bytes where a tile holds " + std::to_string(bytes);
        *why = what() + " cannot be read: " + cause;
        return false;
    }
    *bytesRead += TIFFGetStrileByteCount(handle->tiff, index);
    return true;
}

bool ReadPyramidTile(void* state, TileKey key, TileData* tile, std::string* why) {
    auto* pyramid = static_cast<TiffPyramid*>(state);
    const PyramidShape& shape = pyramid->shape;
    if (!IsTileOf(shape, key)) {
        *why = "the tiled scene has no " + TileText(key);
        return false;
    }
    // A level that GDAL rounded down may hold a column or row of tiles less than the shape.
    const std::pair<int, int>& inFile =
        pyramid->heights.levelSizes[static_cast<std::size_t>(key.level)];
    int across = std::min(shape.tileSize, inFile.first - key.column * shape.tileSize);
    int down = std::min(shape.tileSize, inFile.second - key.row * shape.tileSize);
    if (across <= 0 || down <= 0) {
        FillPast(shape.tileSize, 0, 0, tile);
        return true;
    }
    TiffReader* reader = TakeReader(pyramid, why);
    if (reader == nullptr) {
        return false;
    }
    bool read =
        ReadTiffTile(pyramid->heights, shape.tileSize, key, &reader->heights, tile->heights.data(),
                     tile->heights.size() * 2, &pyramid->bytesRead, why) &&
        (pyramid->colours.path.empty() ||
         ReadTiffTile(pyramid->colours, shape.tileSize, key, &reader->colours, tile->rgb.data(),
                      tile->rgb.size(), &pyramid->bytesRead, why));
    GiveBackReader(pyramid, reader);
    if (read) {
        FillPast(shape.tileSize, across, down, tile);
    }
    return read;
}

std::uint64_t PyramidBytesRead(const void* state) {
    return static_cast<const TiffPyramid*>(state)->bytesRead;
}

void ClosePyramid(void* state) {
    delete static_cast<TiffPyramid*>(state);
}

} // namespace

bool operator==(TileKey a, TileKey b) {
    return a.level == b.level && a.column == b.column && a.row == b.row;
}

int PyramidShape::LevelWidth(int level) const {
    return ScaledDown(width, level);
}

int PyramidShape::LevelHeight(int level) const {
    return ScaledDown(height, level);
}

int PyramidShape::TilesAcross(int level) const {
    return TilesAlong(LevelWidth(level), tileSize);
}

int PyramidShape::TilesDown(int level) const {
    return TilesAlong(LevelHeight(level), tileSize);
}

bool IsTileOf(const PyramidShape& shape, TileKey key) {
    return key.level >= 0 && key.level < shape.levelCount && key.column >= 0 &&
           key.column < shape.TilesAcross(key.level) && key.row >= 0 &&
           key.row < shape.TilesDown(key.level);
}

long long PyramidTileCount(const PyramidShape& shape) {
    long long tiles = 0;
    for (int level = 0; level < shape.levelCount; ++level) {
        tiles += static_cast<long long>(shape.TilesAcross(level)) * shape.TilesDown(level);
    }
    return tiles;
}

void FillPastTheEdge(const PyramidShape& shape, TileKey key, TileData* tile) {
    int size = shape.tileSize;
    FillPast(size, std::min(size, shape.LevelWidth(key.level) - key.column * size),
             std::min(size, shape.LevelHeight(key.level) - key.row * size), tile);
}

bool OpenTiffTileSource(const char* heightsPath, const char* coloursPath, TileSource* source,
                        std::string* why) {
    auto pyramid = std::make_unique<TiffPyramid>();
    pyramid->heights.path = heightsPath;
    pyramid->heights.role = &kHeightsRole;
    pyramid->colours.role = &kColoursRole;
    auto reader = std::make_unique<TiffReader>();
    if (!OpenReader(*pyramid, reader.get(), why) ||
        !CheckFile(&reader->heights, &pyramid->heights, &pyramid->shape, why)) {
        return false;
    }
    if (coloursPath != nullptr && coloursPath[0] != '\0') {
        pyramid->colours.path = coloursPath;
        PyramidShape coloursShape;
        if (!OpenReader(*pyramid, reader.get(), why) ||
            !CheckFile(&reader->colours, &pyramid->colours, &coloursShape, why)) {
            return false;
        }
        if (!SameShape(coloursShape, pyramid->shape)) {
            *why = FileText(kColoursRole, pyramid->colours.path) + " is " +
                   ShapeText(coloursShape) + " where the heights are " + ShapeText(pyramid->shape) +
                   "; a tiled scene's colours have the heights' shape";
            return false;
        }
        if (!SameLevelSizes(pyramid->colours, pyramid->heights, why)) {
            return false;
        }
    }
    // The checks read every directory: the readers start again at the full-size image.
    reader->heights.level = -1;
    reader->colours.level = -1;
    pyramid->idle.push_back(reader.get());
    pyramid->readers.push_back(std::move(reader));
    source->shape = pyramid->shape;
    source->hasColours = !pyramid->colours.path.empty();
    source->state = pyramid.release();
    source->read = ReadPyramidTile;
    source->close = ClosePyramid;
    source->bytesRead = PyramidBytesRead;
    return true;
}

void CloseTileSource(TileSource* source) {
    if (source->close != nullptr) {
        source->close(source->state);
    }
    *source = TileSource();
}
