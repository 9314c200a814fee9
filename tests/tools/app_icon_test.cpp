#include "tests/tools/shipped_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An 8-bit RGBA PNG decoded on its own terms: every chunk's CRC checked, the image data
// inflated and unfiltered (the icons use filter type 0 only), rows from the top.
struct PngPicture {
    bool valid = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

bool Unfilter(const std::vector<std::uint8_t>& rows, PngPicture* picture) {
    std::size_t rowBytes = picture->width * 4;
    if (rows.size() != (rowBytes + 1) * picture->height) {
        return false;
    }
    for (std::size_t row = 0; row < picture->height; ++row) {
        const std::uint8_t* stored = &rows[row * (rowBytes + 1)];
        if (stored[0] != 0) {
            return false;
        }
        picture->rgba.insert(picture->rgba.end(), stored + 1, stored + 1 + rowBytes);
    }
    return true;
}

PngPicture ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngPicture picture;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return picture;
    }
    std::string data;
    bool ended = false;
    for (std::size_t at = 8; !ended && at + 12 <= bytes.size();) {
        std::uint32_t length = BigEndian32(bytes, at);
        if (at + 12 + length > bytes.size()) {
            return picture;
        }
        std::string type = bytes.substr(at + 4, 4);
        auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0L, chunk, length + 4) != BigEndian32(bytes, at + 8 + length)) {
            return picture;
        }
        std::string body = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            picture.width = BigEndian32(body, 0);
            picture.height = BigEndian32(body, 4);
            if (body.substr(8, 5) != std::string("\x08\x06\x00\x00\x00", 5)) {
                return picture;
            }
        } else if (type == "IDAT") {
            data += body;
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    std::vector<std::uint8_t> rows((picture.width * 4 + 1) * picture.height);
    uLongf size = rows.size();
    picture.valid = ended &&
                    uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                               data.size()) == Z_OK &&
                    size == rows.size() && Unfilter(rows, &picture);
    return picture;
}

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
