// Fuzzes the BMP reader: any bytes in a .bmp file.

#include "fuzz/fuzz_input_file.h"
#include "fuzz/image_checks.h"
#include "fuzz/image_fuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

// The pixel data offset: bytes 10 to 13 of the file header, little-endian.
std::size_t PixelDataOffset(const std::uint8_t* data) {
    return static_cast<std::size_t>(data[10]) | static_cast<std::size_t>(data[11]) << 8 |
           static_cast<std::size_t>(data[12]) << 16 | static_cast<std::size_t>(data[13]) << 24;
}

void CheckBmpPixels(const std::uint8_t* data, std::size_t size, const unsigned char* pixels,
                    int width, int height, int channels) {
    Require(channels == 3, "a BMP gives 3 channels");
    // A BMP's rows are stored padded to 4 bytes, like the buffer's.
    CheckPixelsFromFile(data, size, PixelDataOffset(data), PaddedRow(width, 3), pixels, width,
                        height, channels);
}

const ImageFuzzTarget kBmp = {"fuzz.bmp", TextureManager::ReadBmp, 54,
                              "a whole file header and info header", CheckBmpPixels};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzImageFile(kBmp, data, size);
    return 0;
}
