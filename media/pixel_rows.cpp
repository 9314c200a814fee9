/*
 * Reads raw pixel bytes and rearranges them in place into padded, red-first rows. ReadPixelBytes
 * fills the front of a buffer sized for the padded rows, and SpreadRows then moves each row to its
 * place. SwapRedAndBlue and FlipRows step by the padded row size, so they must run after
 * SpreadRows when the file's rows were packed.
 */
#include "media/pixel_rows.h"

#include "media/image_refusals.h"
#include "media/input_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

std::uint64_t PaddedRowBytes(int width, int channels) {
    std::uint64_t packed = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels);
    // Rounds up to a multiple of 4: 2 pixels of 3 channels are 6 bytes, padded to 8.
    return (packed + 3) / 4 * 4;
}

std::unique_ptr<unsigned char[]> AllocatePixels(std::uint64_t size, std::string* why) {
    // The nothrow form gives null instead of an exception, which the test below relies on. The
    // bytes are left uninitialised.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[size]);
    if (pixels == nullptr) {
        Refuse(why,
               "is too large to hold: no memory for its " + std::to_string(size) + " pixel bytes");
    }
    return pixels;
}

std::unique_ptr<unsigned char[]> ReadPixelBytes(std::FILE* file, std::uint64_t storedBytes,
                                                std::uint64_t bufferBytes, std::string* why) {
    std::uint64_t stored = BytesLeft(file);
    if (stored < storedBytes) {
        RefuseTruncated(stored, storedBytes, why);
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> pixels = AllocatePixels(bufferBytes, why);
    // Only the first `storedBytes` bytes are filled; the rest of the buffer stays undefined until
    // the rows are spread.
    if (pixels != nullptr && !ReadExactly(file, pixels.get(), storedBytes)) {
        Refuse(why, "could not be read to its end");
        return nullptr;
    }
    return pixels;
}

void SwapRedAndBlue(unsigned char* pixels, int width, int height, int channels) {
    std::uint64_t rowBytes = PaddedRowBytes(width, channels);
    for (int row = 0; row < height; ++row) {
        unsigned char* pixel = pixels + row * rowBytes;
        for (int column = 0; column < width; ++column, pixel += channels) {
            // Needs at least 3 channels; a fourth, alpha, stays where it is.
            std::swap(pixel[0], pixel[2]);
        }
    }
}

void SpreadRows(unsigned char* pixels, int width, int height, int channels) {
    std::uint64_t packedBytes = static_cast<std::uint64_t>(width) * channels;
    std::uint64_t rowBytes = PaddedRowBytes(width, channels);
    // Holds for 4-channel images and for widths that are a multiple of 4.
    if (packedBytes == rowBytes) {
        return;
    }
    // From the last row down, so that no row is overwritten before it has moved.
    for (int row = height - 1; row >= 0; --row) {
        unsigned char* padded = pixels + row * rowBytes;
        // Old and new places can overlap, hence memmove: with rows of 6 bytes padded to 8, row 1
        // moves from bytes 6-11 to 8-13.
        std::memmove(padded, pixels + row * packedBytes, packedBytes);
        std::memset(padded + packedBytes, 0, rowBytes - packedBytes);
    }
}

void FlipRows(unsigned char* pixels, int width, int height, int channels) {
    std::uint64_t rowBytes = PaddedRowBytes(width, channels);
    // The middle row of an odd height stays in place, and the two ranges swapped never overlap.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
                         pixels + bottom * rowBytes);
    }
}
