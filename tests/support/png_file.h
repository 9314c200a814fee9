#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGB or RGBA PNG decoded on its own terms, for the tests: every chunk's CRC checked,
// the image data inflated and unfiltered (the program's writer uses filter type 0 only), rows
// from the top of the picture.
struct PngPicture {
    bool valid = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 3 (RGB) or 4 (RGBA).
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    // Pixel (x, y), y counted from the top.
    const std::uint8_t* Pixel(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
    }
};

// The 32-bit big-endian number at byte `at` of `bytes`, as PNG writes its sizes and lengths.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at);

// The picture in the file at `path`; `valid` false when it is missing or not such a PNG.
PngPicture ReadPng(const std::string& path);
