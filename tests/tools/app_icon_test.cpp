#include "tests/support/png_file.h"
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

class AppIconTest : public testing::TestWithParam<int> {};

// Each icon is the default scene's texture seen from above, the right way up: each quarter of
// the icon has the colour of the same quarter of the texture. Its corners are transparent and
// its middle opaque.
TEST_P(AppIconTest, ShowsTheDefaultTerrainOnARoundedSquare) {
    int side = GetParam();
    PngPicture icon =
        ReadPng(std::string(VELTRA_ICON_FOLDER) + "/veltra-" + std::to_string(side) + ".png");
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
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        EXPECT_EQ(icon.Pixel(x, y)[3], 0) << x << ", " << y;
    }
    EXPECT_EQ(icon.Pixel(side / 2, side / 2)[3], 255);
    EXPECT_EQ(icon.Pixel(side / 2, 0)[3], 255) << "the square's edges reach the border";
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppIconTest, testing::Values(48, 256));

} // namespace
