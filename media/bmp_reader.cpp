#include "media/image_file.h"
#include "media/pixel_rows.h"
#include "media/texture_manager.h"

#include <cstdint>

namespace {

constexpr std::uint16_t kBmpType = 0x4D42; // the letters "BM"
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

struct BmpHeader {
    std::uint16_t type;
    std::uint32_t pixelOffset;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    std::uint32_t compression;
};

bool ReadBmpHeader(std::FILE* file, BmpHeader* header) {
    unsigned char fileHeader[kFileHeaderBytes];
    unsigned char info[kInfoHeaderBytes];
    if (!ReadExactly(file, fileHeader, sizeof fileHeader) ||
        !ReadExactly(file, info, sizeof info)) {
        return false;
    }
    header->type = LittleEndian16(fileHeader);
    header->pixelOffset = LittleEndian32(fileHeader + 10);
    header->width = static_cast<std::int32_t>(LittleEndian32(info + 4));
    header->height = static_cast<std::int32_t>(LittleEndian32(info + 8));
    header->bitsPerPixel = LittleEndian16(info + 14);
    header->compression = LittleEndian32(info + 16);
    return true;
}

// Only uncompressed, bottom-up, 24-bit images with power-of-two sides are read.
bool IsSupported(const BmpHeader& header) {
    return header.type == kBmpType && header.bitsPerPixel == 24 && header.compression == 0 &&
           TextureManager::IsPowerOfTwo(header.width) &&
           TextureManager::IsPowerOfTwo(header.height);
}

} // namespace

std::unique_ptr<unsigned char[]> TextureManager::ReadBmp(const char* path, int* width, int* height,
                                                         int* channels) {
    ImageFile file = OpenImageFile(path);
    BmpHeader header;
    if (file == nullptr || !ReadBmpHeader(file.get(), &header) || !IsSupported(header) ||
        std::fseek(file.get(), static_cast<long>(header.pixelOffset), SEEK_SET) != 0) {
        return nullptr;
    }
    // The size comes from the dimensions: the image-size field may be 0 for uncompressed data.
    // The rows in the file are padded to 4 bytes, just as the buffer's rows are.
    std::uint64_t pixelBytes = PaddedRowBytes(header.width, 3) * header.height;
    // A file shorter than its pixels is refused before anything is allocated for them.
    if (BytesLeft(file.get()) < pixelBytes) {
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> pixels = AllocatePixels(pixelBytes);
    if (pixels == nullptr || !ReadExactly(file.get(), pixels.get(), pixelBytes)) {
        return nullptr;
    }
    SwapRedAndBlue(pixels.get(), header.width, header.height, 3);
    *width = header.width;
    *height = header.height;
    *channels = 3;
    return pixels;
}
