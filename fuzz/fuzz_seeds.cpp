// Writes the seed corpora of the fuzz targets: a few small valid files of each kind, one
// folder per target under the folder given.
// Usage: fuzz_seeds FOLDER

#include "fuzz/heightmap_params.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Low byte first, the order BMP and TGA headers use: 600, or 0x258, becomes 58 02. Bits above the
// sixteenth are dropped.
void Append16(Bytes* bytes, unsigned value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>(value >> 8 & 0xFF));
}

void Append32(Bytes* bytes, std::uint32_t value) {
    Append16(bytes, value & 0xFFFF);
    Append16(bytes, value >> 16);
}

// Bytes that differ from their neighbours, so that a misplaced read changes what is seen.
Bytes Pattern(std::size_t count, unsigned seed) {
    Bytes bytes;
    for (std::size_t at = 0; at < count; ++at) {
        // Stepping by 37 modulo the prime 251 visits 251 values before repeating, so the pattern
        // does not line up with rows of 4, 8 or 64. Seed 4 gives 4, 41, 78 and so on.
        bytes.push_back(static_cast<char>((at * 37 + seed) % 251));
    }
    return bytes;
}

// An uncompressed bottom-up 24-bit BMP with rows padded to 4 bytes.
Bytes Bmp(int width, int height) {
    // Rounds the row up to a multiple of 4: a width of 2 has 6 colour bytes and takes 8, a width
    // of 4 has 12 and stays at 12.
    std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::uint32_t pixelBytes = rowBytes * height;
    Bytes bytes = "BM";
    // The headers take 54 bytes, 14 for the file and 40 for the image, so the pixels begin at 54
    // and the file ends pixelBytes later.
    Append32(&bytes, 54 + pixelBytes);
    Append32(&bytes, 0);
    Append32(&bytes, 54);
    Append32(&bytes, 40);
    Append32(&bytes, width);
    Append32(&bytes, height);
    Append16(&bytes, 1);
    Append16(&bytes, 24);
    Append32(&bytes, 0);
    Append32(&bytes, pixelBytes);
    for (int unused = 0; unused < 4; ++unused) {
        Append32(&bytes, 0);
    }
    return bytes + Pattern(pixelBytes, width);
}

// An uncompressed true-colour TGA with `depth` bits a pixel and an optional image ID, stored
// bottom row first or, with `topLeft`, top row first.
Bytes Tga(int width, int height, int depth, const Bytes& imageId, bool topLeft = false) {
    Bytes bytes;
    bytes.push_back(static_cast<char>(imageId.size()));
    bytes.push_back(0);
    bytes.push_back(2);
    // Zeros for the colour map's description and the image's origin; with the sizes, depth and
    // descriptor that follow, the fixed header comes to 18 bytes.
    bytes.append(9, '\0');
    Append16(&bytes, width);
    Append16(&bytes, height);
    bytes.push_back(static_cast<char>(depth));
    // The low bits count the alpha bits and 0x20 puts the first row at the top: 32 bits with
    // topLeft gives 0x28.
    bytes.push_back(static_cast<char>((depth == 32 ? 8 : 0) | (topLeft ? 0x20 : 0)));
    return bytes + imageId + Pattern(static_cast<std::size_t>(width) * height * depth / 8, depth);
}

// The encoded parameters come first, then fileBytes of pattern as the map. The two are
// independent, so a seed can hold 3 bytes more than width times height, as 50 * 40 + 3 does, or
// end one byte short.
Bytes Heightmap(const HeightmapParams& params, std::size_t fileBytes) {
    std::uint8_t head[kHeightmapParamBytes];
    EncodeHeightmapParams(params, head);
    return Bytes(reinterpret_cast<const char*>(head), sizeof head) + Pattern(fileBytes, 7);
}

// A tiled scene's heights file as libtiff writes it: `width` x `height` 16-bit samples in
// tiles of `tileSize` with `compression`, then overviews each half the level below (rounded up)
// down to one tile, as reduced-resolution directories. Written to a file beside the seeds,
// read back and removed.
Bytes TiledHeights(const std::filesystem::path& scratch, int width, int height, int tileSize,
                   std::uint16_t compression) {
    TIFF* tiff = TIFFOpen(scratch.c_str(), "w");
    if (tiff == nullptr) {
        return Bytes();
    }
    for (int level = 0;; ++level) {
        // Rounds up so that an odd edge keeps its last sample: 33 at level 1 is (33 + 1) >> 1 =
        // 17.
        int levelWidth = (width + (1 << level) - 1) >> level;
        int levelHeight = (height + (1 << level) - 1) >> level;
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, levelWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, levelHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileSize);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        // The predictor is a tag of the codec, so libtiff accepts it only after the compression is
        // set.
        if (compression == COMPRESSION_ADOBE_DEFLATE) {
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        // One full tile of two-byte samples serves every tile of the level, even those the image
        // only partly covers; seeding with the level makes the levels differ.
        Bytes samples = Pattern(static_cast<std::size_t>(tileSize) * tileSize * 2, level);
        for (std::uint32_t tile = 0; tile < TIFFNumberOfTiles(tiff); ++tile) {
            TIFFWriteEncodedTile(tiff, tile, samples.data(), static_cast<tmsize_t>(samples.size()));
        }
        // Finishes this level's directory and begins an empty one, which is why each pass sets the
        // tags again.
        TIFFWriteDirectory(tiff);
        // Tested after writing, so a 16 x 16 map in tiles of 16 still gets its one level, while 40
        // x 24 goes on through 20 x 12 to 10 x 6.
        if (levelWidth <= tileSize && levelHeight <= tileSize) {
            break;
        }
    }
    // Closing completes the file on disk, so it must come before the read below.
    TIFFClose(tiff);
    std::ifstream in(scratch, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(scratch);
    return bytes;
}

struct Seed {
    const char* target;
    Bytes bytes;
};

// The braced list is evaluated in order, and each TiledHeights call is done with the scratch file
// before the next reuses its path. The order also sets the numbers in the file names, so a seed
// inserted here renumbers those after it.
std::vector<Seed> Seeds(const std::filesystem::path& scratch) {
    return {
        {"tiled_heights", TiledHeights(scratch, 40, 24, 16, COMPRESSION_ADOBE_DEFLATE)},
        {"tiled_heights", TiledHeights(scratch, 50, 33, 32, COMPRESSION_NONE)},
        {"tiled_heights", TiledHeights(scratch, 16, 16, 16, COMPRESSION_LZW)},
        {"options", "800 600 1000 24 0\n"},
        {"options", "1024\n768\n500\n32\n1\n"},
        {"options", "800 600"},
        {"options", "800 600 1000 24 0\nsky on\nground-clearance 2\nmouse-sensitivity 2\n"
                    "invert-mouse on\nfield-of-view 60\nscreenshot-folder shots\nnodata hide\n"},
        {"scene", "Valley.raw 512 512 8 Valley.tga\n"},
        {"scene", "Terrain.raw 1024"},
        {"scene",
         "dem.raw 1030 1030 2 dem.tga\nstart-position 257 512.5 1140\nstart-target 257 "
         "60 257\nview-depth 2430\nrenderer lod\nground-clearance 2\nsky on\nnodata grey\n"},
        {"scene", "dem.raw 1030 1030 2 dem.tga\nstart-position 257 512.5 1140\nstart-target 257 "
                  "60 257\nview-depth 2430\nrenderer lod\nground-clearance 2\nsky on\n"},
        {"scene", "dem.r16 222 222 2 dem.tga\nframe-ground-x 89.99\nframe-ground-z 89.99\n"
                  "frame-height-scale 12.87\nframe-height-offset -1\nframe-crs UTM Zone 25\n"
                  "frame-point 0 0 -34.915759378 -7.950230784\nframe-point 110 0 -34.8259 -7.9506\n"
                  "frame-point 0 110 -34.9163 -8.0485\nframe-point 110 110 -34.8264 -8.0490\n"
                  "scale-bar on\n"},
        {"bmp", Bmp(4, 2)},
        {"bmp", Bmp(2, 2)},
        {"bmp", Bmp(8, 4)},
        {"tga", Tga(4, 2, 24, "")},
        {"tga", Tga(2, 2, 32, "")},
        {"tga", Tga(2, 4, 24, "id")},
        {"tga", Tga(4, 4, 32, "", true)},
        {"heightmap", Heightmap({64, 64, 8}, 64 * 64)},
        {"heightmap", Heightmap({50, 40, 16}, 50 * 40 + 3)},
        {"heightmap", Heightmap({100, 60, 10}, 100 * 60)},
        {"heightmap", Heightmap({33, 33, 1}, 33 * 33)},
        {"heightmap", Heightmap({256, 256, 4}, 256 * 256)},
        {"heightmap16", Heightmap({64, 64, 8}, 64 * 64 * 2)},
        {"heightmap16", Heightmap({50, 40, 16}, 50 * 40 * 2 + 3)},
        {"heightmap16", Heightmap({100, 60, 10}, 100 * 60 * 2 - 1)},
        {"heightmap16", Heightmap({33, 33, 1}, 33 * 33 * 2)},
        {"heightmap16", Heightmap({256, 256, 4}, 256 * 256 * 2)},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int count = 0;
    std::error_code made;
    // The folder must exist before Seeds runs, since TIFFOpen does not make it for scratch.tif.
    std::filesystem::create_directories(argv[1], made);
    for (const Seed& seed : Seeds(std::filesystem::path(argv[1]) / "scratch.tif")) {
        std::filesystem::path folder = std::filesystem::path(argv[1]) / seed.target;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The count runs on across targets instead of restarting: tiled_heights gets 0 to 2 and
        // options 3 to 6.
        std::filesystem::path file = folder / ("seed-" + std::to_string(count++));
        std::ofstream out(file, std::ios::binary);
        out << seed.bytes;
        if (error || !out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
