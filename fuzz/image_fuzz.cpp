/*
 * Runs one image reader over the input and passes any image it gives through the shared checks,
 * then the target's own.
 */
#include "fuzz/image_fuzz.h"

#include "fuzz/fuzz_input_file.h"
#include "fuzz/image_checks.h"

#include <memory>

void FuzzImageFile(const ImageFuzzTarget& target, const std::uint8_t* data, std::size_t size) {
    const char* path = WriteInput(target.fileName, data, size);
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels =
        target.read(path, &width, &height, &channels, nullptr, TextureManager::kLargestSide);
    if (pixels == nullptr) {
        return;
    }
    // Comes before checkPixels, which may read header bytes straight from `data`.
    Require(size >= target.shortestFile, target.shortestPromise);
    CheckImage(pixels, width, height, channels);
    target.checkPixels(data, size, pixels.get(), width, height, channels);
}
