#include "terrain/tile_source.h"

#include "media/escaped_text.h"
#include "terrain/heightmap_format.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
    // A remote file's reader, shared by the file's handles, with where this handle's next read
    // starts and why the reader's last read failed; null for a file on disk.
    const RangeReader* reader = nullptr;
    std::uint64_t position = 0;
    std::string readFailure;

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

// libtiff's reading of a remote file: through the handle's reader, at the handle's position.
tmsize_t ReadThroughReader(thandle_t data, void* into, tmsize_t size) {
    auto* handle = static_cast<TiffHandle*>(data);
    const RangeReader& reader = *handle->reader;
    if (size <= 0 || handle->position >= reader.size) {
        return 0;
    }
    std::uint64_t length =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), reader.size - handle->position);
    if (!reader.read(reader.state, handle->position, static_cast<std::size_t>(length),
                     static_cast<std::uint8_t*>(into), &handle->readFailure)) {
        return -1;
    }
    handle->position += length;
    return static_cast<tmsize_t>(length);
}

toff_t SeekInReader(thandle_t data, toff_t offset, int whence) {
    auto* handle = static_cast<TiffHandle*>(data);
    std::uint64_t from = whence == SEEK_CUR   ? handle->position
                         : whence == SEEK_END ? handle->reader->size
                                              : 0;
    handle->position = from + offset;
    return handle->position;
}

toff_t ReaderSize(thandle_t data) {
    return static_cast<TiffHandle*>(data)->reader->size;
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

int CloseNothing(thandle_t) {
    return 0;
}

int MapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Opens the file at `path`, or the remote file that `reader` reads (named `path` in libtiff's
// messages) when it is not null.
bool OpenTiff(const std::string& path, const RangeReader* reader, TiffHandle* handle) {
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
    if (reader == nullptr) {
        handle->tiff = TIFFOpenExt(path.c_str(), "rOm", options);
    } else {
        handle->reader = reader;
        handle->tiff = TIFFClientOpenExt(path.c_str(), "rOm", handle, ReadThroughReader,
                                         WriteNothing, SeekInReader, CloseNothing, ReaderSize,
                                         MapNothing, UnmapNothing, options);
    }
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
// libtiff's own reads of a remote file (its directories, and the pages of a level's tile offsets
// and byte counts that it reads as tiles are read), shared by the file's handles: kept in blocks
// of kMetadataBlockBytes, each fetched once. Without them each handle fetched its pages again
// after every change of level, a round trip before the tile's own, and a 32768 x 32768 scene's
// finest level holds 128 KB of them a file, past the web file's head.
constexpr std::uint64_t kMetadataBlockBytes = 64 * 1024;

struct MetadataBlocks {
    RangeReader file; // the file's reader (not owned), which the tiles' bytes are read through
    std::mutex mutex;
    std::map<std::uint64_t, std::vector<std::uint8_t>> blocks; // by their first byte
};

// Copies [offset, offset + length) from the blocks, fetching those not held. One fetch at a
// time: the handles waiting for a block would wait for its round trip anyway. A block that
// cannot be fetched leaves the rest read as it is asked for, so that a fault in the bytes
// beyond (a tile's) fails no more than before.
bool ReadMetadata(void* state, std::uint64_t offset, std::size_t length, std::uint8_t* into,
                  std::string* why) {
    auto* metadata = static_cast<MetadataBlocks*>(state);
    const RangeReader& file = metadata->file;
    std::lock_guard<std::mutex> hold(metadata->mutex);
    for (std::uint64_t at = offset; at < offset + length;) {
        std::uint64_t first = at - at % kMetadataBlockBytes;
        auto block = metadata->blocks.find(first);
        if (block == metadata->blocks.end()) {
            std::vector<std::uint8_t> bytes(
                static_cast<std::size_t>(std::min(kMetadataBlockBytes, file.size - first)));
            std::string blockFailure;
            if (!file.read(file.state, first, bytes.size(), bytes.data(), &blockFailure)) {
                return file.read(file.state, at, static_cast<std::size_t>(offset + length - at),
                                 into + (at - offset), why);
            }
            block = metadata->blocks.emplace(first, std::move(bytes)).first;
        }
        std::uint64_t end = std::min<std::uint64_t>(offset + length, first + block->second.size());
        std::memcpy(into + (at - offset), block->second.data() + (at - first),
                    static_cast<std::size_t>(end - at));
        at = end;
    }
    return true;
}

struct PyramidFile {
    std::string path;
    const FileRole* role = nullptr;
    std::vector<toff_t> levelOffsets;
    // Each level's size in the file, which may be a sample short of the shape's on a side.
    std::vector<std::pair<int, int>> levelSizes;
    bool jpegInYCbCr = false;
    // A remote file's reader; empty for a file on disk.
    RangeReader reader;
    // What libtiff's handles of a remote file read through: the reader's bytes in blocks.
    std::unique_ptr<MetadataBlocks> metadata;
    RangeReader metadataReader;

    void SetReader(const RangeReader& remote) {
        reader = remote;
        metadata = std::make_unique<MetadataBlocks>();
        metadata->file = remote;
        metadataReader.state = metadata.get();
        metadataReader.size = remote.size;
        metadataReader.read = ReadMetadata;
    }
    const RangeReader* RemoteReader() const {
        return reader.read != nullptr ? &metadataReader : nullptr;
    }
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

    // The handles are closed before the remote files' readers they read through.
    ~TiffPyramid() {
        readers.clear();
        CloseRangeReader(&heights.reader);
        CloseRangeReader(&colours.reader);
    }
};

// Why a handle could not be opened: the remote file's reader's reason when a read failed.
std::string OpenFailure(const TiffHandle& handle) {
    return EscapedText(handle.readFailure.empty() ? handle.lastError : handle.readFailure);
}

// Opens the files of the reader that are not open yet.
bool OpenReader(const TiffPyramid& pyramid, TiffReader* reader, std::string* why) {
    if (reader->heights.tiff == nullptr &&
        !OpenTiff(pyramid.heights.path, pyramid.heights.RemoteReader(), &reader->heights)) {
        *why = FileText(kHeightsRole, pyramid.heights.path) +
               " cannot be opened: " + OpenFailure(reader->heights);
        return false;
    }
    if (!pyramid.colours.path.empty() && reader->colours.tiff == nullptr &&
        !OpenTiff(pyramid.colours.path, pyramid.colours.RemoteReader(), &reader->colours)) {
        *why = FileText(kColoursRole, pyramid.colours.path) +
               " cannot be opened: " + OpenFailure(reader->colours);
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

std::string TileOfFileText(const PyramidFile& file, TileKey key) {
    return TileText(key) + " of " + FileText(*file.role, file.path);
}

// Makes the level's directory the handle's current one; false with libtiff's error in the
// handle.
bool SetLevel(const PyramidFile& file, int level, TiffHandle* handle) {
    if (handle->level == level) {
        return true;
    }
    handle->level = -1;
    if (!TIFFSetSubDirectory(handle->tiff, file.levelOffsets[static_cast<std::size_t>(level)])) {
        return false;
    }
    if (file.jpegInYCbCr) {
        TIFFSetField(handle->tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    handle->level = level;
    return true;
}

std::uint32_t TileIndex(TIFF* tiff, int tileSize, TileKey key) {
    return TIFFComputeTile(tiff, static_cast<std::uint32_t>(key.column * tileSize),
                           static_cast<std::uint32_t>(key.row * tileSize), 0, 0);
}

// Decodes the tile of `key` from `file` into `samples`, `bytes` long.
bool ReadTiffTile(const PyramidFile& file, int tileSize, TileKey key, TiffHandle* handle,
                  void* samples, std::size_t bytes, std::atomic<std::uint64_t>* bytesRead,
                  std::string* why) {
    auto what = [&] { return TileOfFileText(file, key); };
    handle->lastError.clear();
    if (!SetLevel(file, key.level, handle)) {
        *why = what() + " cannot be read: " + EscapedText(handle->lastError);
        return false;
    }
    std::uint32_t index = TileIndex(handle->tiff, tileSize, key);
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

// The samples across and down of the tile that its files hold: a level that GDAL rounded down
// may hold a column or row of tiles less than the shape (0 or less: none). False with `why` for a
// tile the pyramid does not have.
bool SamplesHeld(const TiffPyramid& pyramid, TileKey key, int* across, int* down,
                 std::string* why) {
    const PyramidShape& shape = pyramid.shape;
    if (!IsTileOf(shape, key)) {
        *why = "the tiled scene has no " + TileText(key);
        return false;
    }
    const std::pair<int, int>& inFile =
        pyramid.heights.levelSizes[static_cast<std::size_t>(key.level)];
    *across = std::min(shape.tileSize, inFile.first - key.column * shape.tileSize);
    *down = std::min(shape.tileSize, inFile.second - key.row * shape.tileSize);
    return true;
}

bool ReadPyramidTile(void* state, TileKey key, TileData* tile, std::string* why) {
    auto* pyramid = static_cast<TiffPyramid*>(state);
    const PyramidShape& shape = pyramid->shape;
    int across = 0, down = 0;
    if (!SamplesHeld(*pyramid, key, &across, &down, why)) {
        return false;
    }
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

// Where a tile's compressed bytes lie in its file.
struct TileBytesAt {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // Where the tile's read ends: at the next tile's data when only a few bytes lie between.
    std::uint64_t readEnd = 0;
    std::uint32_t index = 0;
    int place = 0; // in the tiles read together
};

// The most bytes between two tiles' data that one read takes rather than two: GDAL's COG driver
// puts 8 bytes of its own between neighbouring tiles.
constexpr std::uint64_t kLargestGapRead = 4096;

// Where a read of the tile ends: at the start of the next tile's data when that follows within
// kLargestGapRead, so that the reads of neighbouring tiles alone meet without a gap and a read
// of them together is made of those reads (the disk cache then serves either from the other's
// entries); else at the tile's last byte.
std::uint64_t ReadEnd(TIFF* tiff, const TileBytesAt& tile) {
    std::uint64_t end = tile.offset + tile.bytes;
    if (tile.index + 1 >= TIFFNumberOfTiles(tiff)) {
        return end;
    }
    std::uint64_t next = TIFFGetStrileOffset(tiff, tile.index + 1);
    return next >= end && next - end <= kLargestGapRead ? next : end;
}

// Reads `bytes` of the remote file from `offset` into `into`, sized to them.
bool ReadRange(const RangeReader& reader, std::uint64_t offset, std::uint64_t bytes,
               std::vector<std::uint8_t>* into) {
    into->resize(static_cast<std::size_t>(bytes));
    std::string failure;
    return reader.read(reader.state, offset, into->size(), into->data(), &failure);
}

// Reads the tiles at `places` of `keys` (of one level) from a remote file into `into`, each
// `bytes` long: each tile's compressed bytes through the file's reader, the bytes of tiles that
// lie next to each other in the file in one read, decoded in memory. A tile that fails gets
// `read` false and its reason in `why`, empty when its bytes could not be fetched (the reader
// names that problem itself).
void ReadRemoteTiles(const PyramidFile& file, int tileSize, TiffHandle* handle, const TileKey* keys,
                     const std::vector<int>& places, void* const* into, std::size_t bytes,
                     std::atomic<std::uint64_t>* bytesRead, bool* read, std::string* why) {
    auto fail = [&](int place, const std::string& cause) {
        read[place] = false;
        why[place] =
            cause.empty() ? cause : TileOfFileText(file, keys[place]) + " cannot be read: " + cause;
    };
    handle->lastError.clear();
    handle->readFailure.clear();
    if (!SetLevel(file, keys[places[0]].level, handle)) {
        std::string cause = handle->readFailure.empty() ? EscapedText(handle->lastError) : "";
        for (int place : places) {
            fail(place, cause);
        }
        return;
    }
    std::vector<TileBytesAt> tiles;
    for (int place : places) {
        TileBytesAt tile;
        tile.place = place;
        tile.index = TileIndex(handle->tiff, tileSize, keys[place]);
        handle->readFailure.clear();
        tile.offset = TIFFGetStrileOffset(handle->tiff, tile.index);
        tile.bytes = TIFFGetStrileByteCount(handle->tiff, tile.index);
        if (!handle->readFailure.empty()) {
            fail(place, "");
        } else if (tile.bytes == 0 ||
                   tile.bytes > static_cast<std::uint64_t>(kLargestTiffAllocation) ||
                   tile.offset > file.reader.size || tile.bytes > file.reader.size - tile.offset) {
            fail(place, "its data lie outside the file");
        } else {
            tile.readEnd = std::min(ReadEnd(handle->tiff, tile), file.reader.size);
            tiles.push_back(tile);
        }
    }
    std::sort(tiles.begin(), tiles.end(),
              [](const TileBytesAt& a, const TileBytesAt& b) { return a.offset < b.offset; });
    std::vector<std::uint8_t> run, alone;
    for (std::size_t first = 0, end = 0; first < tiles.size(); first = end) {
        std::uint64_t start = tiles[first].offset;
        std::uint64_t stop = tiles[first].readEnd;
        for (end = first + 1; end < tiles.size() && tiles[end].offset <= stop + kLargestGapRead;
             ++end) {
            stop = std::max(stop, tiles[end].readEnd);
        }
        bool fetched = ReadRange(file.reader, start, stop - start, &run);
        for (std::size_t at = first; at < end; ++at) {
            const TileBytesAt& tile = tiles[at];
            std::uint8_t* data = run.data() + (tile.offset - start);
            // A read of several tiles that fails is tried again tile by tile, so that a tile the
            // server does not serve fails alone.
            if (!fetched && end - first > 1 &&
                ReadRange(file.reader, tile.offset, tile.bytes, &alone)) {
                data = alone.data();
            } else if (!fetched) {
                fail(tile.place, "");
                continue;
            }
            handle->lastError.clear();
            if (!TIFFReadFromUserBuffer(handle->tiff, tile.index, data,
                                        static_cast<tmsize_t>(tile.bytes), into[tile.place],
                                        static_cast<tmsize_t>(bytes))) {
                fail(tile.place, handle->lastError.empty() ? std::string("its data are damaged")
                                                           : EscapedText(handle->lastError));
            } else {
                *bytesRead += tile.bytes;
            }
        }
    }
}

void ReadRemoteTilesTogether(void* state, const TileKey* keys, TileData* const* tiles, int count,
                             bool* read, std::string* why) {
    auto* pyramid = static_cast<TiffPyramid*>(state);
    int size = pyramid->shape.tileSize;
    std::vector<std::pair<int, int>> held(static_cast<std::size_t>(count));
    std::vector<int> places;
    for (int place = 0; place < count; ++place) {
        auto& [across, down] = held[static_cast<std::size_t>(place)];
        why[place].clear();
        read[place] = SamplesHeld(*pyramid, keys[place], &across, &down, &why[place]);
        if (read[place] && (across <= 0 || down <= 0)) {
            FillPast(size, 0, 0, tiles[place]);
        } else if (read[place]) {
            places.push_back(place);
        }
    }
    if (places.empty()) {
        return;
    }
    TiffReader* reader = TakeReader(pyramid, &why[places[0]]);
    if (reader == nullptr) {
        for (int place : places) {
            read[place] = false;
            why[place] = why[places[0]];
        }
        return;
    }
    std::vector<void*> heights, colours;
    for (int place = 0; place < count; ++place) {
        heights.push_back(tiles[place]->heights.data());
        colours.push_back(tiles[place]->rgb.data());
    }
    // The colours are fetched while the heights are, so that a tile costs one round trip to the
    // server, not two; a tile is read when both are.
    std::unique_ptr<bool[]> coloursRead(new bool[static_cast<std::size_t>(count)]);
    std::copy(read, read + count, coloursRead.get());
    std::vector<std::string> coloursWhy(static_cast<std::size_t>(count));
    std::thread coloursThread;
    if (!pyramid->colours.path.empty()) {
        coloursThread = std::thread([&] {
            ReadRemoteTiles(pyramid->colours, size, &reader->colours, keys, places, colours.data(),
                            tiles[0]->rgb.size(), &pyramid->bytesRead, coloursRead.get(),
                            coloursWhy.data());
        });
    }
    ReadRemoteTiles(pyramid->heights, size, &reader->heights, keys, places, heights.data(),
                    tiles[0]->heights.size() * 2, &pyramid->bytesRead, read, why);
    if (coloursThread.joinable()) {
        coloursThread.join();
        for (int place : places) {
            if (read[place] && !coloursRead[place]) {
                read[place] = false;
                why[place] = coloursWhy[static_cast<std::size_t>(place)];
            }
        }
    }
    GiveBackReader(pyramid, reader);
    for (int place : places) {
        const auto& [across, down] = held[static_cast<std::size_t>(place)];
        if (read[place]) {
            FillPast(size, across, down, tiles[place]);
        }
    }
}

bool ReadRemoteTile(void* state, TileKey key, TileData* tile, std::string* why) {
    bool read = false;
    ReadRemoteTilesTogether(state, &key, &tile, 1, &read, why);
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

namespace {

// Checks the pyramid's files (the heights' path, and their readers for remote files, set) and
// makes the source that reads them; `coloursPath` empty for a scene without colours.
bool OpenPyramid(std::unique_ptr<TiffPyramid> pyramid, const std::string& coloursPath,
                 TileSource* source, std::string* why) {
    pyramid->heights.role = &kHeightsRole;
    pyramid->colours.role = &kColoursRole;
    auto reader = std::make_unique<TiffReader>();
    if (!OpenReader(*pyramid, reader.get(), why) ||
        !CheckFile(&reader->heights, &pyramid->heights, &pyramid->shape, why)) {
        return false;
    }
    if (!coloursPath.empty()) {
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
    bool remote = pyramid->heights.RemoteReader() != nullptr;
    source->shape = pyramid->shape;
    source->hasColours = !pyramid->colours.path.empty();
    source->state = pyramid.release();
    source->read = remote ? ReadRemoteTile : ReadPyramidTile;
    source->readTogether = remote ? ReadRemoteTilesTogether : nullptr;
    source->close = ClosePyramid;
    source->bytesRead = PyramidBytesRead;
    return true;
}

} // namespace

bool OpenTiffTileSource(const char* heightsPath, const char* coloursPath, TileSource* source,
                        std::string* why) {
    auto pyramid = std::make_unique<TiffPyramid>();
    pyramid->heights.path = heightsPath;
    return OpenPyramid(std::move(pyramid), coloursPath != nullptr ? coloursPath : "", source, why);
}

bool OpenRemoteTileSource(RemoteTileFile heights, RemoteTileFile colours, TileSource* source,
                          std::string* why) {
    auto pyramid = std::make_unique<TiffPyramid>();
    pyramid->heights.path = heights.name;
    pyramid->heights.SetReader(heights.reader);
    std::string coloursName;
    if (colours.reader.read != nullptr) {
        pyramid->colours.SetReader(colours.reader);
        coloursName = colours.name;
    }
    return OpenPyramid(std::move(pyramid), coloursName, source, why);
}

void CloseTileSource(TileSource* source) {
    if (source->close != nullptr) {
        source->close(source->state);
    }
    *source = TileSource();
}
