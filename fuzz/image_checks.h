#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What every image that a reader hands out must be like, whatever file it came from.

// The bytes of one row in the readers' buffers: `width` x `channels`, padded to a multiple of 4.
std::size_t PaddedRow(int width, int channels);

// Checks the size and the channel count, and that the buffer holds every byte that the upload
// reads: `height` padded rows.
void CheckImage(const std::unique_ptr<unsigned char[]>& pixels, int width, int height,
                int channels);

// Checks that pixel by pixel the buffer holds the file's bytes with the first and third byte
// of each pixel exchanged: the file's rows, `fileRowBytes` apart from `firstPixel` on, in
// file order, or in the opposite order when `topRowFirst` says the file stores the picture's
// top row first (the buffer always starts with the bottom row).
void CheckPixelsFromFile(const std::uint8_t* file, std::size_t fileSize, std::size_t firstPixel,
                         std::size_t fileRowBytes, const unsigned char* pixels, int width,
                         int height, int channels, bool topRowFirst = false);

// Checks that the filler at the end of each row is zero, for a reader that pads rows itself.
void CheckZeroRowFiller(const unsigned char* pixels, int width, int height, int channels);
