/*
 * Holds a picture in one zero-filled byte array and turns a column and row, unchecked, into a
 * pointer to that pixel's first channel.
 */
#include "tools/image.h"

#include <cstddef>

Image::Image(int width, int height, int channels)
    : width(width), height(height), channels(channels),
      pixels(static_cast<std::size_t>(width) * height * channels, 0) {}

std::uint8_t* Image::Pixel(int column, int row) {
    return pixels.data() + (static_cast<std::size_t>(row) * width + column) * channels;
}

const std::uint8_t* Image::Pixel(int column, int row) const {
    return pixels.data() + (static_cast<std::size_t>(row) * width + column) * channels;
}
