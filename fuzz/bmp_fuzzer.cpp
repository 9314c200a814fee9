// Fuzzes the BMP reader: any bytes in a .bmp file.

#include "fuzz/fuzz_input_file.h"
#include "fuzz/image_checks.h"
#include "media/texture_manager.h"

#include <cstddef>
#include <cstdint>

namespace {

// The pixel data offset: bytes 10 to 13 of the file header, little-endian.
std::size_t PixelDataOffset(const std::uint8_t* data) {
    return static_cast<std::size_t>(data[10]) | static_cast<std::size_t>(data[11]) << 8 |
           static_cast<std::size_t>(data[12]) << 16 | static_cast<std::size_t>(data[13]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = WriteInput("fuzz.bmp", data, size);
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels =
        TextureManager::ReadBmp(path, &width, &height, &channels);
    if (pixels == nullptr) {
        return 0;
    }
    Require(size >= 54, "a whole file header and info header");
    CheckImage(pixels, width, height, channels);
    Require(channels == 3, "a BMP gives 3 channels");
    // A BMP's rows are stored padded to 4 bytes, like the buffer's.
    CheckPixelsFromFile(data, size, PixelDataOffset(data), PaddedRow(width, 3), pixels.get(), width,
                        height, channels);
    return 0;
}
