#pragma once

#include <cstdint>
#include <vector>

// A picture as the viewer's readers hand it over: `channels` bytes per pixel, red first, rows
// in the order they are stored in the file. Every image this tool writes is stored bottom-up,
// so row 0 is the bottom of the picture.
struct Image {
    int width;
    int height;
    int channels;
    std::vector<std::uint8_t> pixels;

    Image(int width, int height, int channels);

    std::uint8_t* Pixel(int column, int row);
    const std::uint8_t* Pixel(int column, int row) const;
};
