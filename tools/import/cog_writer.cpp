#include "tools/import/cog_writer.h"

#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>
#ifdef VELTRA_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kColourQuality = 90;
constexpr int kDeflateLevel = 6;

// GDAL's tag of a band's nodata value, as text.
constexpr std::uint16_t kGdalNodata = 42113;
constexpr std::uint16_t kGeoreferenceTags[] = {33550, 33922, 34264, 34735, 34736, 34737};

// GDAL's description of a COG's layout, just after the header: the directories before the
// data, and each tile with its size before it and its last four bytes after it.
constexpr char kLayoutText[] = "LAYOUT=IFDS_BEFORE_DATA\n"
                               "BLOCK_ORDER=ROW_MAJOR\n"
                               "BLOCK_LEADER=SIZE_AS_UINT4\n"
                               "BLOCK_TRAILER=LAST_4_BYTES_REPEATED\n"
                               "KNOWN_INCOMPATIBLE_EDITION=NO\n ";

void PutLittle(std::vector<std::uint8_t>* bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

TiffEntry Numbers(std::uint16_t tag, std::uint16_t type, const std::vector<std::uint64_t>& values) {
    int size = type == TIFF_SHORT ? 2 : type == TIFF_LONG ? 4 : 8;
    TiffEntry entry{tag, type, values.size(), {}};
    entry.value.reserve(values.size() * size);
    for (std::uint64_t value : values) {
        PutLittle(&entry.value, value, size);
    }
    return entry;
}

TiffEntry Text(std::uint16_t tag, const std::string& text) {
    TiffEntry entry{tag, TIFF_ASCII, text.size() + 1, {text.begin(), text.end()}};
    entry.value.push_back(0);
    return entry;
}

int TilesOf(int side) {
    return (side + kTileSide - 1) / kTileSide;
}

// Fills the samples of the level's current row of tiles past its width and below its filled
// rows with the last sample of their row and the last filled row: the edge tiles' margins,
// which no reader shows, compress best so and blur nothing into the samples beside them.
void PadTileRow(const CogPyramid& pyramid, CogLevel* level) {
    std::size_t sample = static_cast<std::size_t>(pyramid.bands) * pyramid.sampleBytes;
    std::size_t rowBytes = sample * level->tilesAcross * kTileSide;
    std::size_t used = sample * level->width;
    for (int row = 0; row < level->rowsFilled; ++row) {
        std::uint8_t* start = level->tileRow.data() + row * rowBytes;
        for (std::size_t at = used; at < rowBytes; at += sample) {
            std::memcpy(start + at, start + used - sample, sample);
        }
    }
    for (int row = level->rowsFilled; row < kTileSide; ++row) {
        std::memcpy(level->tileRow.data() + row * rowBytes,
                    level->tileRow.data() + (level->rowsFilled - 1) * rowBytes, rowBytes);
    }
}

#ifdef VELTRA_LIBDEFLATE
// libdeflate's compressor of each thread, kept for the thread's every tile.
struct DeflateCompressor {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
    ~DeflateCompressor() { libdeflate_free_compressor(compressor); }
};
#endif

// `bytes` as a zlib stream (TIFF's DEFLATE) into `out`, exactly as long as it is: the coarser
// levels' tiles wait in memory. libdeflate where the build has it (three times as fast as
// zlib at the same level, about the same size), else zlib.
bool Deflated(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>* out) {
#ifdef VELTRA_LIBDEFLATE
    thread_local DeflateCompressor deflate;
    if (deflate.compressor == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> deflated(
        libdeflate_zlib_compress_bound(deflate.compressor, bytes.size()));
    std::size_t size = libdeflate_zlib_compress(deflate.compressor, bytes.data(), bytes.size(),
                                                deflated.data(), deflated.size());
    if (size == 0) {
        return false;
    }
#else
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> deflated(size);
    if (compress2(deflated.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  kDeflateLevel) != Z_OK) {
        return false;
    }
#endif
    out->assign(deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

// DEFLATE with the horizontal predictor: each sample as its difference from the one before it
// in its row of the tile, little-endian.
bool CompressHeights(const std::uint8_t* first, std::size_t rowBytes,
                     std::vector<std::uint8_t>* out) {
    std::vector<std::uint8_t> predicted(2 * kTileSide * kTileSide);
    std::uint8_t* to = predicted.data();
    for (int row = 0; row < kTileSide; ++row) {
        const auto* samples = reinterpret_cast<const std::uint16_t*>(first + row * rowBytes);
        std::uint16_t before = 0;
        for (int x = 0; x < kTileSide; ++x) {
            std::uint16_t difference = static_cast<std::uint16_t>(samples[x] - before);
            before = samples[x];
            *to++ = static_cast<std::uint8_t>(difference);
            *to++ = static_cast<std::uint8_t>(difference >> 8);
        }
    }
    return Deflated(predicted, out);
}

// libjpeg's failures end the compression of the tile, which then fails.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void LeaveJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

// Compresses the tile into `buffer` (allocated by libjpeg, `size` bytes) with `info`; false when
// libjpeg fails, which leaves its work by jumping back here. The buffer and the compressor
// belong to the caller, so that nothing this function changes is read after the jump.
bool RunJpeg(jpeg_compress_struct* info, JpegFailure* failure, const std::uint8_t* first,
             std::size_t rowBytes, unsigned char** buffer, unsigned long* size) {
    if (setjmp(failure->back) != 0) {
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, buffer, size);
    info->image_width = kTileSide;
    info->image_height = kTileSide;
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, kColourQuality, TRUE);
    // Huffman tables of the tile's own statistics, as libtiff makes them: a third smaller.
    info->optimize_coding = TRUE;
    info->write_JFIF_header = FALSE;
    jpeg_start_compress(info, TRUE);
    JSAMPROW rows[kTileSide];
    for (int row = 0; row < kTileSide; ++row) {
        rows[row] = const_cast<JSAMPROW>(first + row * rowBytes);
    }
    jpeg_write_scanlines(info, rows, kTileSide);
    jpeg_finish_compress(info);
    return true;
}

// JPEG at kColourQuality in YCbCr with the colour halved each way, as TIFF's YCbCr
// subsampling of 2 x 2 says; a whole stream, its tables included.
bool CompressColours(const std::uint8_t* first, std::size_t rowBytes,
                     std::vector<std::uint8_t>* out) {
    jpeg_compress_struct info{};
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = LeaveJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool compressed = RunJpeg(&info, &failure, first, rowBytes, &buffer, &size);
    if (compressed) {
        out->assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return compressed;
}

// One coarse row of heights from the fine rows `above` and `below` (the same row for a level's
// odd last row): each sample the rounded average of the valid samples of the two by two under
// it (one by two, or one, at an odd last column), nodata where none is valid.
void AverageHeightRow(const std::uint8_t* above, const std::uint8_t* below, int fineWidth,
                      std::uint8_t* into, int width) {
    const auto* a = reinterpret_cast<const std::uint16_t*>(above);
    const auto* b = reinterpret_cast<const std::uint16_t*>(below);
    auto* out = reinterpret_cast<std::uint16_t*>(into);
    for (int x = 0; x < width; ++x) {
        int x0 = 2 * x;
        int x1 = std::min(x0 + 1, fineWidth - 1);
        std::uint32_t sum = 0;
        std::uint32_t valid = 0;
        auto take = [&](std::uint16_t sample) {
            if (sample != kNodataSample) {
                sum += sample;
                ++valid;
            }
        };
        take(a[x0]);
        if (x1 != x0) {
            take(a[x1]);
        }
        if (b != a) {
            take(b[x0]);
            if (x1 != x0) {
                take(b[x1]);
            }
        }
        out[x] = valid == 0 ? kNodataSample : static_cast<std::uint16_t>((sum + valid / 2) / valid);
    }
}

// One coarse row of colours: each channel the rounded average of those under it.
void AverageColourRow(const std::uint8_t* above, const std::uint8_t* below, int fineWidth,
                      std::uint8_t* into, int width) {
    for (int x = 0; x < width; ++x) {
        int x0 = 2 * x;
        int x1 = std::min(x0 + 1, fineWidth - 1);
        unsigned count = (x1 != x0 ? 2u : 1u) * (below != above ? 2u : 1u);
        for (int channel = 0; channel < 3; ++channel) {
            unsigned sum = above[3 * x0 + channel] + (x1 != x0 ? above[3 * x1 + channel] : 0u);
            if (below != above) {
                sum += below[3 * x0 + channel] + (x1 != x0 ? below[3 * x1 + channel] : 0u);
            }
            into[3 * x + channel] = static_cast<std::uint8_t>((sum + count / 2) / count);
        }
    }
}

// The coarse rows that a tile row's filled rows make, a task's share of them.
constexpr int kAveragedRowsATask = 8;

// Compresses the current row of tiles of level `level` of every pyramid and averages it into
// the next level's rows in one batch with `alongside` (its tasks first: they are the larger),
// then takes that level's row of tiles where this one completed it.
void TakeTileRows(const std::vector<CogPyramid*>& pyramids, int level, ThreadTeam* team,
                  CogAlongside alongside) {
    for (CogPyramid* pyramid : pyramids) {
        PadTileRow(*pyramid, &pyramid->levels[level]);
    }
    const CogLevel& shape = pyramids[0]->levels[level];
    bool coarser = level + 1 < static_cast<int>(pyramids[0]->levels.size());
    std::size_t across = static_cast<std::size_t>(shape.tilesAcross);
    int coarseRows = coarser ? (shape.rowsFilled + 1) / 2 : 0;
    std::size_t averagings =
        static_cast<std::size_t>((coarseRows + kAveragedRowsATask - 1) / kAveragedRowsATask);
    std::size_t compressions = pyramids.size() * across;
    std::vector<std::vector<std::uint8_t>> compressed(compressions);
    std::vector<char> done(compressions, 0);
    auto task = [&](std::size_t i) {
        if (i < alongside.count) {
            alongside.task(alongside.context, i);
            return;
        }
        i -= alongside.count;
        if (i < compressions) {
            CogPyramid* pyramid = pyramids[i / across];
            const CogLevel& from = pyramid->levels[level];
            std::size_t sample = static_cast<std::size_t>(pyramid->bands) * pyramid->sampleBytes;
            const std::uint8_t* first = from.tileRow.data() + (i % across) * kTileSide * sample;
            auto compress =
                pyramid->content == CogContent::Heights ? CompressHeights : CompressColours;
            done[i] = compress(first, pyramid->RowBytes(level), &compressed[i]) ? 1 : 0;
            return;
        }
        std::size_t share = i - compressions;
        CogPyramid* pyramid = pyramids[share / averagings];
        const CogLevel& fine = pyramid->levels[level];
        CogLevel& coarse = pyramid->levels[level + 1];
        auto average =
            pyramid->content == CogContent::Heights ? AverageHeightRow : AverageColourRow;
        int first = static_cast<int>(share % averagings) * kAveragedRowsATask;
        for (int row = first; row < std::min(coarseRows, first + kAveragedRowsATask); ++row) {
            const std::uint8_t* above = fine.tileRow.data() + 2 * row * pyramid->RowBytes(level);
            const std::uint8_t* below =
                2 * row + 1 < fine.rowsFilled ? above + pyramid->RowBytes(level) : above;
            average(above, below, fine.width,
                    coarse.tileRow.data() +
                        (coarse.rowsFilled + row) * pyramid->RowBytes(level + 1),
                    coarse.width);
        }
    };
    team->Run(alongside.count + compressions + pyramids.size() * averagings, task);
    bool complete = false;
    for (std::size_t p = 0; p < pyramids.size(); ++p) {
        CogPyramid* pyramid = pyramids[p];
        CogLevel& taken = pyramid->levels[level];
        for (std::size_t column = 0; column < across; ++column) {
            std::vector<std::uint8_t>& tile = compressed[p * across + column];
            pyramid->failed = pyramid->failed || done[p * across + column] == 0;
            taken.tileBytes.push_back(static_cast<std::uint32_t>(tile.size()));
            pyramid->failed = pyramid->failed || std::fwrite(tile.data(), 1, tile.size(),
                                                             taken.scratch) != tile.size();
        }
        taken.rowsTaken += taken.rowsFilled;
        taken.rowsFilled = 0;
        if (coarser) {
            CogLevel& coarse = pyramid->levels[level + 1];
            coarse.rowsFilled += coarseRows;
            complete = coarse.rowsFilled == kTileSide ||
                       coarse.rowsTaken + coarse.rowsFilled == coarse.height;
        }
    }
    if (complete) {
        TakeTileRows(pyramids, level + 1, team, CogAlongside{});
    }
}

// A directory at `at` in the file with its values that do not fit in its entries after it,
// the next directory at `next` (0 for none).
std::vector<std::uint8_t> SerialisedDirectory(const std::vector<TiffEntry>& entries,
                                              std::uint64_t at, std::uint64_t next, bool big) {
    int countBytes = big ? 8 : 2;
    int pointerBytes = big ? 8 : 4;
    std::size_t inlineBytes = big ? 8 : 4;
    std::uint64_t values = at + countBytes + entries.size() * (big ? 20 : 12) + pointerBytes;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> outside;
    PutLittle(&bytes, entries.size(), countBytes);
    for (const TiffEntry& entry : entries) {
        PutLittle(&bytes, entry.tag, 2);
        PutLittle(&bytes, entry.type, 2);
        PutLittle(&bytes, entry.count, pointerBytes);
        if (entry.value.size() <= inlineBytes) {
            bytes.insert(bytes.end(), entry.value.begin(), entry.value.end());
            bytes.resize(bytes.size() + inlineBytes - entry.value.size(), 0);
            continue;
        }
        PutLittle(&bytes, values + outside.size(), pointerBytes);
        outside.insert(outside.end(), entry.value.begin(), entry.value.end());
        outside.resize((outside.size() + 1) & ~std::size_t{1}, 0);
    }
    PutLittle(&bytes, next, pointerBytes);
    bytes.insert(bytes.end(), outside.begin(), outside.end());
    return bytes;
}

// The entries of a level's directory, in the order of their tags.
std::vector<TiffEntry> DirectoryOf(const CogPyramid& pyramid, int level,
                                   const std::vector<std::uint64_t>& offsets, bool big,
                                   const std::vector<TiffEntry>& georeference) {
    const CogLevel& at = pyramid.levels[level];
    bool heights = pyramid.content == CogContent::Heights;
    std::vector<std::uint64_t> perBand(pyramid.bands, 8u * pyramid.sampleBytes);
    std::vector<std::uint64_t> counts(at.tileBytes.begin(), at.tileBytes.end());
    std::vector<TiffEntry> entries = {
        Numbers(TIFFTAG_SUBFILETYPE, TIFF_LONG, {level == 0 ? 0u : FILETYPE_REDUCEDIMAGE}),
        Numbers(TIFFTAG_IMAGEWIDTH, TIFF_LONG, {static_cast<std::uint64_t>(at.width)}),
        Numbers(TIFFTAG_IMAGELENGTH, TIFF_LONG, {static_cast<std::uint64_t>(at.height)}),
        Numbers(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, perBand),
        Numbers(
            TIFFTAG_COMPRESSION, TIFF_SHORT,
            {static_cast<std::uint64_t>(heights ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_JPEG)}),
        Numbers(TIFFTAG_PHOTOMETRIC, TIFF_SHORT,
                {static_cast<std::uint64_t>(heights ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_YCBCR)}),
        Numbers(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {static_cast<std::uint64_t>(pyramid.bands)}),
        Numbers(TIFFTAG_PLANARCONFIG, TIFF_SHORT, {PLANARCONFIG_CONTIG}),
        Numbers(TIFFTAG_TILEWIDTH, TIFF_SHORT, {kTileSide}),
        Numbers(TIFFTAG_TILELENGTH, TIFF_SHORT, {kTileSide}),
        Numbers(TIFFTAG_TILEOFFSETS, big ? TIFF_LONG8 : TIFF_LONG, offsets),
        Numbers(TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, counts),
        Numbers(TIFFTAG_SAMPLEFORMAT, TIFF_SHORT,
                std::vector<std::uint64_t>(pyramid.bands, SAMPLEFORMAT_UINT)),
    };
    entries.push_back(heights ? Numbers(TIFFTAG_PREDICTOR, TIFF_SHORT, {PREDICTOR_HORIZONTAL})
                              : Numbers(TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, {2, 2}));
    if (heights) {
        entries.push_back(Text(kGdalNodata, std::to_string(kNodataSample)));
    }
    if (level == 0) {
        entries.insert(entries.end(), georeference.begin(), georeference.end());
    }
    std::sort(entries.begin(), entries.end(),
              [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    return entries;
}

// Where everything of the file lies: each directory, and each level's tiles.
struct CogPlacement {
    bool big = false;
    std::vector<std::uint64_t> directories;
    std::vector<std::vector<std::uint64_t>> tiles;
    std::uint64_t size = 0;
};

std::string LayoutHeader() {
    char line[64];
    std::snprintf(line, sizeof line, "GDAL_STRUCTURAL_METADATA_SIZE=%06u bytes\n",
                  static_cast<unsigned>(sizeof kLayoutText - 1));
    return line + std::string(kLayoutText);
}

CogPlacement PlaceCog(const CogPyramid& pyramid, bool big,
                      const std::vector<TiffEntry>& georeference) {
    CogPlacement placement;
    placement.big = big;
    std::size_t levels = pyramid.levels.size();
    placement.tiles.resize(levels);
    for (std::size_t level = 0; level < levels; ++level) {
        placement.tiles[level].assign(pyramid.levels[level].tileBytes.size(), 0);
    }
    std::uint64_t at = (big ? 16 : 8) + LayoutHeader().size();
    for (std::size_t level = 0; level < levels; ++level) {
        at = (at + 1) & ~std::uint64_t{1};
        placement.directories.push_back(at);
        at += SerialisedDirectory(DirectoryOf(pyramid, static_cast<int>(level),
                                              placement.tiles[level], big, georeference),
                                  at, 0, big)
                  .size();
    }
    for (std::size_t level = levels; level-- > 0;) {
        const std::vector<std::uint32_t>& bytes = pyramid.levels[level].tileBytes;
        for (std::size_t tile = 0; tile < bytes.size(); ++tile) {
            placement.tiles[level][tile] = at + 4;
            at += 4 + bytes[tile] + 4;
        }
    }
    placement.size = at;
    return placement;
}

// Writes one tile with its size before it and its last four bytes after it.
bool WriteTile(std::FILE* file, const std::uint8_t* data, std::uint32_t size) {
    std::vector<std::uint8_t> leader;
    PutLittle(&leader, size, 4);
    return size >= 4 && std::fwrite(leader.data(), 1, 4, file) == 4 &&
           std::fwrite(data, 1, size, file) == size &&
           std::fwrite(data + size - 4, 1, 4, file) == 4;
}

bool WritePlacedCog(const CogPyramid& pyramid, const CogPlacement& placement,
                    const std::vector<TiffEntry>& georeference, std::FILE* file) {
    std::vector<std::uint8_t> head = {'I', 'I'};
    if (placement.big) {
        PutLittle(&head, 43, 2);
        PutLittle(&head, 8, 2);
        PutLittle(&head, 0, 2);
        PutLittle(&head, placement.directories[0], 8);
    } else {
        PutLittle(&head, 42, 2);
        PutLittle(&head, placement.directories[0], 4);
    }
    std::string layout = LayoutHeader();
    head.insert(head.end(), layout.begin(), layout.end());
    std::size_t levels = pyramid.levels.size();
    for (std::size_t level = 0; level < levels; ++level) {
        head.resize(placement.directories[level], 0);
        std::uint64_t next = level + 1 < levels ? placement.directories[level + 1] : 0;
        std::vector<std::uint8_t> directory =
            SerialisedDirectory(DirectoryOf(pyramid, static_cast<int>(level),
                                            placement.tiles[level], placement.big, georeference),
                                placement.directories[level], next, placement.big);
        head.insert(head.end(), directory.begin(), directory.end());
    }
    bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    std::vector<std::uint8_t> tile;
    for (std::size_t level = levels; written && level-- > 0;) {
        const CogLevel& at = pyramid.levels[level];
        for (std::size_t index = 0; written && index < at.tileBytes.size(); ++index) {
            std::uint32_t bytes = at.tileBytes[index];
            tile.resize(bytes);
            written = std::fread(tile.data(), 1, bytes, at.scratch) == bytes &&
                      WriteTile(file, tile.data(), bytes);
        }
    }
    return written;
}

// The value of a field: libtiff knows the georeference tags as GDAL's own (GDAL adds them to
// every file libtiff opens in its process) or, without GDAL, as tags of no name, and passes
// their counts differently.
bool FieldOf(TIFF* tiff, const TIFFField* field, std::uint32_t* count, void** data) {
    std::uint32_t tag = TIFFFieldTag(field);
    if (!TIFFFieldPassCount(field)) {
        char* text = nullptr;
        if (TIFFFieldDataType(field) != TIFF_ASCII || TIFFGetField(tiff, tag, &text) != 1) {
            return false;
        }
        *count = static_cast<std::uint32_t>(std::strlen(text) + 1);
        *data = text;
        return true;
    }
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        return TIFFGetField(tiff, tag, count, data) == 1;
    }
    std::uint16_t shortCount = 0;
    bool got = TIFFGetField(tiff, tag, &shortCount, data) == 1;
    *count = shortCount;
    return got;
}

} // namespace

CogPyramid::~CogPyramid() {
    for (CogLevel& level : levels) {
        if (level.scratch != nullptr) {
            std::fclose(level.scratch);
        }
    }
}

std::size_t CogPyramid::RowBytes(int level) const {
    return static_cast<std::size_t>(bands) * sampleBytes * levels[level].tilesAcross * kTileSide;
}

std::uint8_t* CogPyramid::FinestRow(int row) {
    return levels[0].filling.data() + row * RowBytes(0);
}

int PyramidLevels(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > kTileSide; side = (side + 1) / 2) {
        ++levels;
    }
    return levels;
}

bool StartCogPyramid(CogContent content, int width, int height,
                     const std::vector<std::string>& scratchPaths, CogPyramid* pyramid) {
    pyramid->content = content;
    pyramid->bands = content == CogContent::Heights ? 1 : 3;
    pyramid->sampleBytes = content == CogContent::Heights ? 2 : 1;
    int count = PyramidLevels(width, height);
    for (int level = 0; level < count; ++level) {
        CogLevel& added = pyramid->levels.emplace_back();
        added.width = width;
        added.height = height;
        added.tilesAcross = TilesOf(width);
        added.tileRow.resize(pyramid->RowBytes(level) * kTileSide);
        if (level == 0) {
            added.filling.resize(added.tileRow.size());
        }
        added.scratchPath = scratchPaths[level];
        added.scratch = std::fopen(added.scratchPath.c_str(), "wb");
        if (added.scratch == nullptr) {
            return false;
        }
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return true;
}

bool TakeFinestTileRow(const std::vector<CogPyramid*>& pyramids, int rows, ThreadTeam* team,
                       CogAlongside alongside) {
    for (CogPyramid* pyramid : pyramids) {
        pyramid->levels[0].tileRow.swap(pyramid->levels[0].filling);
        pyramid->levels[0].rowsFilled = rows;
    }
    TakeTileRows(pyramids, 0, team, alongside);
    return std::none_of(pyramids.begin(), pyramids.end(),
                        [](const CogPyramid* pyramid) { return pyramid->failed; });
}

bool ReadGeoreferenceTags(const std::string& path, std::vector<TiffEntry>* tags) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    auto quiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return false;
    }
    for (std::uint16_t tag : kGeoreferenceTags) {
        const TIFFField* field = TIFFFindField(tiff, tag, TIFF_ANY);
        std::uint32_t count = 0;
        void* data = nullptr;
        if (field == nullptr || !FieldOf(tiff, field, &count, &data)) {
            continue;
        }
        TIFFDataType type = TIFFFieldDataType(field);
        TiffEntry entry{tag, static_cast<std::uint16_t>(type), count, {}};
        for (std::uint32_t i = 0; i < count; ++i) {
            if (type == TIFF_SHORT) {
                PutLittle(&entry.value, static_cast<const std::uint16_t*>(data)[i], 2);
            } else if (type == TIFF_DOUBLE) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, static_cast<const double*>(data) + i, 8);
                PutLittle(&entry.value, bits, 8);
            } else {
                entry.value.push_back(static_cast<const std::uint8_t*>(data)[i]);
            }
        }
        tags->push_back(std::move(entry));
    }
    TIFFClose(tiff);
    return true;
}

bool WriteCog(CogPyramid* pyramid, const std::string& path,
              const std::vector<TiffEntry>& georeference) {
    // Each level's scratch file, written, is read back from its start.
    bool readable = !pyramid->failed;
    for (CogLevel& level : pyramid->levels) {
        readable = std::fclose(level.scratch) == 0 && readable;
        level.scratch = readable ? std::fopen(level.scratchPath.c_str(), "rb") : nullptr;
        readable = readable && level.scratch != nullptr;
    }
    if (!readable) {
        return false;
    }
    CogPlacement placement = PlaceCog(*pyramid, false, georeference);
    if (placement.size > 0xFFFFFFFFu) {
        placement = PlaceCog(*pyramid, true, georeference);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && WritePlacedCog(*pyramid, placement, georeference, file);
    return file != nullptr && std::fclose(file) == 0 && written;
}
