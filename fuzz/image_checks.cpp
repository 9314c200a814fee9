/*
 * Checks a reader's pixel buffer against the layout the upload expects and against the file it
 * came from. The checks share PaddedRow, so they agree on where each row starts and where its
 * filler lies. CheckImage belongs first, because the file comparison divides by `channels` and
 * subtracts 1 from `height`.
 */
#include "fuzz/image_checks.h"

#include "fuzz/fuzz_input_file.h"
#include "media/texture_manager.h"

std::size_t PaddedRow(int width, int channels) {
    // Two pixels of 3 channels take 6 bytes and are padded to 8.
    return (static_cast<std::size_t>(width) * channels + 3) / 4 * 4;
}

void CheckImage(const std::unique_ptr<unsigned char[]>& pixels, int width, int height,
                int channels) {
    Require(TextureManager::IsPowerOfTwo(width) && TextureManager::IsPowerOfTwo(height),
            "power-of-two sides of at least 2");
    Require(channels == 3 || channels == 4, "3 or 4 channels");
    std::size_t size = PaddedRow(width, channels) * static_cast<std::size_t>(height);
    // Every byte is read, so that AddressSanitizer stops at a buffer shorter than the upload's
    // reach; the sum keeps the reads from being optimised away.
    volatile unsigned sum = 0;
    for (std::size_t at = 0; at < size; ++at) {
        sum = sum + pixels[at];
    }
}

void CheckPixelsFromFile(const std::uint8_t* file, std::size_t fileSize, std::size_t firstPixel,
                         std::size_t fileRowBytes, const unsigned char* pixels, int width,
                         int height, int channels, bool topRowFirst) {
    std::size_t packed = static_cast<std::size_t>(width) * channels;
    // The last row counts without filler, so the file may end right after its last pixel.
    Require(firstPixel + fileRowBytes * (height - 1) + packed <= fileSize,
            "the pixels lie within the file");
    std::size_t rowBytes = PaddedRow(width, channels);
    for (int row = 0; row < height; ++row) {
        // With 4 rows stored top first, buffer row 0 is compared with stored row 3.
        int storedRow = topRowFirst ? height - 1 - row : row;
        const std::uint8_t* stored = file + firstPixel + storedRow * fileRowBytes;
        const unsigned char* read = pixels + row * rowBytes;
        for (std::size_t at = 0; at < packed; ++at) {
            std::size_t inPixel = at % channels;
            // At 3 channels, byte 3 of a row is matched with stored byte 5; green and alpha keep
            // their places.
            std::size_t swapped = inPixel == 0 ? 2 : inPixel == 2 ? 0 : inPixel;
            Require(read[at] == stored[at - inPixel + swapped], "red first, bottom row first");
        }
    }
}

void CheckZeroRowFiller(const unsigned char* pixels, int width, int height, int channels) {
    std::size_t packed = static_cast<std::size_t>(width) * channels;
    std::size_t rowBytes = PaddedRow(width, channels);
    for (int row = 0; row < height; ++row) {
        // Rows of 4 channels have no filler, so this loop does not run for them.
        for (std::size_t at = packed; at < rowBytes; ++at) {
            Require(pixels[row * rowBytes + at] == 0, "zero row filler");
        }
    }
}
