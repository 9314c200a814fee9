#include "tests/e2e/tiled_scene_folder.h"

#include "tests/media/image_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The tiled map: 1024 x 1024 samples, tiles of 256 and two overviews. The single map holds the
// same samples in the first 1024 of 2048 a side, which its mesh covers at step 2 (to 1022).
constexpr int kSide = 1024;
constexpr int kSingleSide = 2048;

double Height(int x, int z) {
    return 120.0 + 60.0 * std::sin(x / 57.0) * std::cos(z / 73.0) +
           40.0 * std::sin((x + z) / 141.0) + 4.0 * std::sin(x / 7.0) * std::cos(z / 9.0);
}

// Colours that change slowly, so that the single map's texture, stretched over its mesh,
// and the tiled scene's colour samples give the same picture.
std::uint8_t Colour(int x, int z, int channel) {
    double values[3] = {128.0 + 100.0 * std::sin(x / 90.0), 128.0 + 100.0 * std::cos(z / 110.0),
                        60.0 + (x + z) / 16.0};
    return static_cast<std::uint8_t>(values[channel]);
}

std::string Words(int side) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(side) * side * 2);
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            auto word = static_cast<std::uint16_t>(std::lround(Height(x, z) * 256.0));
            bytes.push_back(static_cast<char>(word & 0xFF));
            bytes.push_back(static_cast<char>(word >> 8));
        }
    }
    return bytes;
}

// An ENVI header, so that gdal_translate reads the raw samples as they are.
std::string EnviHeader(int side, int bands, int dataType) {
    return "ENVI\nsamples = " + std::to_string(side) + "\nlines = " + std::to_string(side) +
           "\nbands = " + std::to_string(bands) +
           "\nheader offset = 0\nfile type = ENVI Standard\ndata type = " +
           std::to_string(dataType) + "\ninterleave = bip\nbyte order = 0\n";
}

// Where the camera looks from, down onto the middle of the map, every pixel on the ground.
const char* const kStartView =
    "renderer lod\nstart-position 420 400 740\nstart-target 520 100 480\n";

} // namespace

TiledSceneFolder::TiledSceneFolder() {
    folder.Write("baseFont.tga", FileContents(std::string(VELTRA_DATA_FOLDER) + "/baseFont.tga"));
    folder.Write("single.r16", Words(kSingleSide));
    TgaLayout layout;
    layout.width = kSide;
    layout.height = kSide;
    std::string pixels;
    // Stored rows from the bottom: row r lies at z = extent x (1 - (r + 0.5) / side).
    for (int row = 0; row < kSide; ++row) {
        int z = static_cast<int>(std::lround(1022.0 * (1.0 - (row + 0.5) / kSide)));
        for (int column = 0; column < kSide; ++column) {
            int x = static_cast<int>(std::lround(1022.0 * (column + 0.5) / kSide));
            for (int channel : {2, 1, 0}) {
                pixels.push_back(static_cast<char>(Colour(x, z, channel)));
            }
        }
    }
    folder.Write("single.tga", TgaFile(layout, pixels));
    folder.Write("single.scene", "single.r16 2048 2048 2 single.tga\n" + std::string(kStartView));
    folder.Write("map.raw", Words(kSide));
    folder.Write("map.hdr", EnviHeader(kSide, 1, 12));
    std::string rgb;
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                rgb.push_back(static_cast<char>(Colour(x, z, channel)));
            }
        }
    }
    folder.Write("rgb.raw", rgb);
    folder.Write("rgb.hdr", EnviHeader(kSide, 3, 1));
    const std::string cog = "gdal_translate -q -of COG -co BLOCKSIZE=256 -co RESAMPLING=AVERAGE ";
    CommandResult heights =
        RunShell("cd " + Quoted(folder.Path()) + " && " + cog +
                 "-co COMPRESS=DEFLATE -co PREDICTOR=YES -a_nodata 65535 map.raw heights.tif && " +
                 cog + "-co COMPRESS=JPEG -co QUALITY=90 rgb.raw colours.tif && rm *.raw *.hdr");
    EXPECT_EQ(heights.exitCode, 0) << heights.output;
    folder.Write("tiled.scene", "heights.tif 1024 1024 2 colours.tif\n" + std::string(kStartView));
}

double DifferingShare(const Screenshot& a, const Screenshot& b) {
    int differing = 0;
    int total = 0;
    for (int y = kTiledSceneFirstRow; y < kTiledSceneEndRow; ++y) {
        for (int x = 0; x < a.width; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
            bool differs = false;
            for (int channel = 0; channel < 3; ++channel) {
                differs = differs || std::abs(a.rgb[at + channel] - b.rgb[at + channel]) > 16;
            }
            differing += differs ? 1 : 0;
            ++total;
        }
    }
    return static_cast<double>(differing) / total;
}

int BackgroundPixels(const Screenshot& shot) {
    int background = 0;
    for (int y = kTiledSceneFirstRow; y < kTiledSceneEndRow; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * shot.width + x) * 3;
            background += shot.rgb[at] + shot.rgb[at + 1] + shot.rgb[at + 2] == 0 ? 1 : 0;
        }
    }
    return background;
}
