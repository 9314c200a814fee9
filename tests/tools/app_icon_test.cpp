#include "tests/support/file_contents.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/shipped_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The mean of one colour channel over a quarter of a picture: `right` and `lower` pick it.
struct Quarter {
    bool right;
    bool lower;
};

double IconQuarterMean(const PngPicture& icon, Quarter q, int channel) {
    int half = static_cast<int>(icon.width) / 2;
    double sum = 0;
    // Within the rounded square only: the quarter's inner half.
    int from = half / 2;
    for (int y = from; y < half; ++y) {
        for (int x = from; x < half; ++x) {
            sum += icon.Pixel(q.right ? x + half : x, q.lower ? y + half : y)[channel];
        }
    }
    return sum / ((half - from) * (half - from));
}

double TextureQuarterMean(const TgaPicture& texture, Quarter q, int channel) {
    int half = texture.width / 2;
    int from = half / 2;
    double sum = 0;
    for (int y = from; y < half; ++y) {
        for (int x = from; x < half; ++x) {
            int pictureY = q.lower ? y + half : y;
            // The texture is stored bottom-up: the picture's top row is the last stored row.
            sum += texture.Pixel(q.right ? x + half : x, texture.height - 1 - pictureY)[channel];
        }
    }
    return sum / ((half - from) * (half - from));
}

// The icon is the default scene's texture seen from above, the right way up: each quarter of
// the icon has the colour of the same quarter of the texture. Its corners are transparent and
// its middle opaque.
void ExpectTheDefaultTerrainOnARoundedSquare(const PngPicture& icon, int side) {
    ASSERT_TRUE(icon.valid);
    ASSERT_EQ(icon.channels, 4);
    ASSERT_EQ(icon.width, static_cast<std::uint32_t>(side));
    ASSERT_EQ(icon.height, static_cast<std::uint32_t>(side));
    TgaPicture texture(DataFile(kDefaultScene.texture));
    ASSERT_NE(texture.pixels, nullptr);
    for (Quarter q :
         {Quarter{false, false}, Quarter{true, false}, Quarter{false, true}, Quarter{true, true}}) {
        SCOPED_TRACE(std::string(q.right ? "right" : "left") + (q.lower ? " lower" : " upper"));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(IconQuarterMean(icon, q, channel), TextureQuarterMean(texture, q, channel),
                        6.0);
        }
    }
    int last = side - 1;
    // At 16 pixels the rounded corner's soft edge just reaches the corner pixel.
    int cornerAlpha = side > 16 ? 0 : 8;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        EXPECT_LE(icon.Pixel(x, y)[3], cornerAlpha) << x << ", " << y;
    }
    EXPECT_EQ(icon.Pixel(side / 2, side / 2)[3], 255);
    EXPECT_EQ(icon.Pixel(side / 2, 0)[3], 255) << "the square's edges reach the border";
}

std::string IconPath(int side) {
    return std::string(VELTRA_ICON_FOLDER) + "/veltra-" + std::to_string(side) + ".png";
}

class AppIconTest : public testing::TestWithParam<int> {};

TEST_P(AppIconTest, ShowsTheDefaultTerrainOnARoundedSquare) {
    ExpectTheDefaultTerrainOnARoundedSquare(ReadPng(IconPath(GetParam())), GetParam());
}

unsigned Little16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::size_t Little32(const std::string& bytes, std::size_t at) {
    return Little16(bytes, at) | static_cast<std::size_t>(Little16(bytes, at + 2)) << 16;
}

// The Windows programs' icon file holds the same picture at the sizes Windows shows, each
// entry a PNG that the directory places and sizes exactly, one after the other to the file's
// end; the sizes the Linux desktop has too are the same bytes as its PNG files.
TEST(AppIconFile, HoldsTheIconAtEveryWindowsSizeAsPngEntries) {
    std::string ico = FileContents(std::string(VELTRA_ICON_FOLDER) + "/veltra.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Little16(ico, 0), 0u);
    EXPECT_EQ(Little16(ico, 2), 1u) << "an icon, not a cursor";
    const int sides[] = {16, 32, 48, 256};
    ASSERT_EQ(Little16(ico, 4), std::size(sides));
    std::size_t next = 6 + 16 * std::size(sides);
    TempFolder folder;
    for (std::size_t i = 0; i < std::size(sides); ++i) {
        int side = sides[i];
        SCOPED_TRACE(side);
        std::size_t entry = 6 + 16 * i;
        ASSERT_LE(entry + 16, ico.size());
        EXPECT_EQ(static_cast<std::uint8_t>(ico[entry]), side % 256);
        EXPECT_EQ(static_cast<std::uint8_t>(ico[entry + 1]), side % 256);
        EXPECT_EQ(Little16(ico, entry + 4), 1u);
        EXPECT_EQ(Little16(ico, entry + 6), 32u);
        std::size_t size = Little32(ico, entry + 8);
        std::size_t offset = Little32(ico, entry + 12);
        ASSERT_EQ(offset, next);
        ASSERT_LE(offset + size, ico.size());
        next = offset + size;
        std::string png = ico.substr(offset, size);
        ExpectTheDefaultTerrainOnARoundedSquare(ReadPng(folder.Write("entry.png", png)), side);
        if (side == 48 || side == 256) {
            EXPECT_EQ(png, FileContents(IconPath(side)));
        }
    }
    EXPECT_EQ(next, ico.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppIconTest, testing::Values(48, 256));

} // namespace
