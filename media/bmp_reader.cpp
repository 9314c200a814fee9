/*
 * Reads a BMP file into a buffer of bottom-up, red-first rows padded to 4 bytes. The headers are
 * decoded and judged before any pixel memory is asked for, then the pixels are read in one piece
 * and their colours swapped in place. A failure at any step returns null, and the caller's width,
 * height and channels are written only after the last step, so a refused file leaves them as they
 * were.
 */
#include "media/image_refusals.h"
#include "media/input_file.h"
#include "media/pixel_rows.h"
#include "media/texture_manager.h"

#include <cstdint>

namespace {

// The first byte is the low one, so "B" (0x42) ends up in the lower half.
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

bool ReadBmpHeader(std::FILE* file, BmpHeader* header, std::string* why) {
    unsigned char fileHeader[kFileHeaderBytes];
    unsigned char info[kInfoHeaderBytes];
    // The order matters: the info header starts right after the 14 bytes of the file header.
    if (!ReadExactly(file, fileHeader, sizeof fileHeader) ||
        !ReadExactly(file, info, sizeof info)) {
        return Refuse(why, "is too short for a BMP header (truncated or not a BMP file)");
    }
    header->type = LittleEndian16(fileHeader);
    header->pixelOffset = LittleEndian32(fileHeader + 10);
    // The sides are signed in the file: bytes FE FF FF FF become -2, which lets IsSupported
    // recognise a negative height.
    header->width = static_cast<std::int32_t>(LittleEndian32(info + 4));
    header->height = static_cast<std::int32_t>(LittleEndian32(info + 8));
    header->bitsPerPixel = LittleEndian16(info + 14);
    header->compression = LittleEndian32(info + 16);
    return true;
}

// Only uncompressed, bottom-up, 24-bit images with power-of-two sides the context takes are
// read.
bool IsSupported(const BmpHeader& header, int maxSide, std::string* why) {
    // Tested first, so that a file of another kind is not refused for whatever its bytes happen to
    // hold in the later fields.
    if (header.type != kBmpType) {
        return Refuse(why, "is not a BMP file (it does not start with \"BM\")");
    }
    if (header.bitsPerPixel != 24) {
        return Refuse(why, "has " + std::to_string(header.bitsPerPixel) +
                               " bits a pixel; only 24-bit BMP files are read");
    }
    if (header.compression != 0) {
        return Refuse(why, "is compressed (compression " + std::to_string(header.compression) +
                               "); only uncompressed BMP files are read");
    }
    // Caught ahead of the general side check to give top-down files a message of their own.
    if (header.height < 0) {
        return Refuse(why, "is stored top-down (negative height); only bottom-up BMP files "
                           "are read");
    }
    return IsSideSupported(header.width, header.height, maxSide, why);
}

} // namespace

std::unique_ptr<unsigned char[]> TextureManager::ReadBmp(const char* path, int* width, int* height,
                                                         int* channels, std::string* why,
                                                         int maxSide) {
    InputFile file = OpenInputFile(path, why);
    BmpHeader header{};
    // Each test needs the one before it: an open file to read from, then a filled header to judge.
    if (file == nullptr || !ReadBmpHeader(file.get(), &header, why) ||
        !IsSupported(header, maxSide, why)) {
        return nullptr;
    }
    // Counted from the start of the file, since other data may lie between the headers and the
    // pixels.
    if (std::fseek(file.get(), static_cast<long>(header.pixelOffset), SEEK_SET) != 0) {
        Refuse(why, "its pixel data offset lies outside the file");
        return nullptr;
    }
    // The size comes from the dimensions: the image-size field may be 0 for uncompressed data.
    // The rows in the file are padded to 4 bytes, just as the buffer's rows are.
    std::uint64_t pixelBytes = PaddedRowBytes(header.width, 3) * header.height;
    // A 2 x 2 image takes 16 bytes: two rows of 6, each padded to 8.
    std::unique_ptr<unsigned char[]> pixels =
        ReadPixelBytes(file.get(), pixelBytes, pixelBytes, why);
    if (pixels == nullptr) {
        return nullptr;
    }
    // BMP stores blue first, while the buffer is handed out red first.
    SwapRedAndBlue(pixels.get(), header.width, header.height, 3);
    *width = header.width;
    *height = header.height;
    *channels = 3;
    return pixels;
}
