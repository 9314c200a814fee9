#include "media/image_file.h"
#include "media/pixel_rows.h"
#include "media/texture_manager.h"

#include <cstdint>

namespace {

constexpr int kTrueColourType = 2;
constexpr int kGreyType = 3;

struct TgaHeader {
    std::uint8_t idLength;
    std::uint8_t colourMapType;
    std::uint8_t imageType;
    std::int16_t width;
    std::int16_t height;
    std::uint8_t depth;
};

// The first three bytes, enough to refuse a file of another image type before reading on.
bool ReadTgaType(std::FILE* file, TgaHeader* header) {
    unsigned char bytes[3];
    if (!ReadExactly(file, bytes, sizeof bytes)) {
        return false;
    }
    header->idLength = bytes[0];
    header->colourMapType = bytes[1];
    header->imageType = bytes[2];
    return header->imageType == kTrueColourType || header->imageType == kGreyType;
}

// Bytes 3 to 17: the colour-map fields and the origin are dropped, and so is the image
// descriptor, whose origin bit is not looked at: rows come back in file order.
bool ReadTgaDimensions(std::FILE* file, TgaHeader* header) {
    unsigned char bytes[15];
    if (!ReadExactly(file, bytes, sizeof bytes)) {
        return false;
    }
    header->width = static_cast<std::int16_t>(LittleEndian16(bytes + 9));
    header->height = static_cast<std::int16_t>(LittleEndian16(bytes + 11));
    header->depth = bytes[13];
    return true;
}

// Colour-mapped files are refused, and so are depths other than 24 and 32 bits, since the
// upload takes every image as 3 or 4 bytes a pixel.
bool IsSupported(const TgaHeader& header) {
    return header.colourMapType == 0 && (header.depth == 24 || header.depth == 32) &&
           TextureManager::IsPowerOfTwo(header.width) &&
           TextureManager::IsPowerOfTwo(header.height);
}

} // namespace

std::unique_ptr<unsigned char[]> TextureManager::ReadTga(const char* path, int* width, int* height,
                                                         int* channels) {
    ImageFile file = OpenImageFile(path);
    TgaHeader header;
    if (file == nullptr || !ReadTgaType(file.get(), &header) ||
        !ReadTgaDimensions(file.get(), &header) || !IsSupported(header) ||
        std::fseek(file.get(), header.idLength, SEEK_CUR) != 0) {
        return nullptr;
    }
    int pixelChannels = header.depth / 8;
    // The file's rows follow each other without gaps; the buffer's are padded to 4 bytes.
    std::uint64_t storedBytes =
        static_cast<std::uint64_t>(header.width) * pixelChannels * header.height;
    // A file shorter than its pixels is refused before anything is allocated for them.
    if (BytesLeft(file.get()) < storedBytes) {
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> pixels =
        AllocatePixels(PaddedRowBytes(header.width, pixelChannels) * header.height);
    if (pixels == nullptr || !ReadExactly(file.get(), pixels.get(), storedBytes)) {
        return nullptr;
    }
    SpreadRows(pixels.get(), header.width, header.height, pixelChannels);
    SwapRedAndBlue(pixels.get(), header.width, header.height, pixelChannels);
    *width = header.width;
    *height = header.height;
    *channels = pixelChannels;
    return pixels;
}
