// Fuzzes the TGA reader: any bytes in a .tga file.

#include "fuzz/fuzz_input_file.h"
#include "fuzz/image_checks.h"
#include "media/texture_manager.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kDescriptorByte = 17;
constexpr std::uint8_t kTopOrigin = 0x20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = WriteInput("fuzz.tga", data, size);
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels =
        TextureManager::ReadTga(path, &width, &height, &channels);
    if (pixels == nullptr) {
        return 0;
    }
    Require(size >= kHeaderBytes, "a whole header");
    CheckImage(pixels, width, height, channels);
    // The pixels follow the header and the image ID, whose length is byte 0, in rows stored
    // back to back; a file whose descriptor marks a top-left origin comes back in the opposite
    // row order.
    std::size_t firstPixel = kHeaderBytes + data[0];
    bool topRowFirst = (data[kDescriptorByte] & kTopOrigin) != 0;
    CheckPixelsFromFile(data, size, firstPixel, static_cast<std::size_t>(width) * channels,
                        pixels.get(), width, height, channels, topRowFirst);
    CheckZeroRowFiller(pixels.get(), width, height, channels);
    return 0;
}
