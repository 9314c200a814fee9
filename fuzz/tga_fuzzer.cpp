// Fuzzes the TGA reader: any bytes in a .tga file.

#include "fuzz/image_checks.h"
#include "fuzz/image_fuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kDescriptorByte = 17;
constexpr std::uint8_t kTopOrigin = 0x20;

// The pixels follow the header and the image ID, whose length is byte 0, in rows stored back
// to back; a file whose descriptor marks a top-left origin comes back in the opposite row
// order.
void CheckTgaPixels(const std::uint8_t* data, std::size_t size, const unsigned char* pixels,
                    int width, int height, int channels) {
    std::size_t firstPixel = kHeaderBytes + data[0];
    bool topRowFirst = (data[kDescriptorByte] & kTopOrigin) != 0;
    CheckPixelsFromFile(data, size, firstPixel, static_cast<std::size_t>(width) * channels, pixels,
                        width, height, channels, topRowFirst);
    CheckZeroRowFiller(pixels, width, height, channels);
}

const ImageFuzzTarget kTga = {"fuzz.tga", TextureManager::ReadTga, kHeaderBytes, "a whole header",
                              CheckTgaPixels};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzImageFile(kTga, data, size);
    return 0;
}
