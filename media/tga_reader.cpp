#include "media/image_refusals.h"
#include "media/input_file.h"
#include "media/pixel_rows.h"
#include "media/texture_manager.h"

#include <cstdint>

namespace {

constexpr int kColourMappedType = 1;
constexpr int kTrueColourType = 2;
constexpr int kGreyType = 3;
// Bit 5 of the image descriptor: the first stored row is the top of the picture.
constexpr std::uint8_t kTopOrigin = 0x20;

struct TgaHeader {
    std::uint8_t idLength;
    std::uint8_t colourMapType;
    std::uint8_t imageType;
    std::int16_t width;
    std::int16_t height;
    std::uint8_t depth;
    std::uint8_t descriptor;
};

std::string TypeRefusal(int imageType) {
    std::string type = " (image type " + std::to_string(imageType) + ")";
    if (imageType == kColourMappedType) {
        return "is colour-mapped" + type + "; only true-colour TGA files are read";
    }
    if (imageType >= 9 && imageType <= 11) {
        return "is run-length compressed" + type + "; only uncompressed TGA files are read";
    }
    return "is not an uncompressed true-colour TGA file" + type;
}

// The first three bytes, enough to refuse a file of another image type before reading on.
bool ReadTgaType(std::FILE* file, TgaHeader* header, std::string* why) {
    unsigned char bytes[3];
    if (!ReadExactly(file, bytes, sizeof bytes)) {
        return Refuse(why, "is too short for a TGA header (truncated or not a TGA file)");
    }
    header->idLength = bytes[0];
    header->colourMapType = bytes[1];
    header->imageType = bytes[2];
    if (header->imageType != kTrueColourType && header->imageType != kGreyType) {
        return Refuse(why, TypeRefusal(header->imageType));
    }
    return true;
}

// Bytes 3 to 17: the colour-map fields and the origin are dropped; of the image descriptor
// only the bit that tells which row comes first is used.
bool ReadTgaDimensions(std::FILE* file, TgaHeader* header, std::string* why) {
    unsigned char bytes[15];
    if (!ReadExactly(file, bytes, sizeof bytes)) {
        return Refuse(why, "is too short for a TGA header (truncated)");
    }
    header->width = static_cast<std::int16_t>(LittleEndian16(bytes + 9));
    header->height = static_cast<std::int16_t>(LittleEndian16(bytes + 11));
    header->depth = bytes[13];
    header->descriptor = bytes[14];
    return true;
}

// Colour-mapped files are refused, and so are depths other than 24 and 32 bits, since the
// upload takes every image as 3 or 4 bytes a pixel.
bool IsSupported(const TgaHeader& header, int maxSide, std::string* why) {
    if (header.colourMapType != 0) {
        return Refuse(why, "carries a colour map; only true-colour TGA files are read");
    }
    if (header.depth != 24 && header.depth != 32) {
        return Refuse(why, "has " + std::to_string(header.depth) +
                               " bits a pixel; only 24- and 32-bit TGA files are read");
    }
    return IsSideSupported(header.width, header.height, maxSide, why);
}

bool ReadTgaHeader(std::FILE* file, TgaHeader* header, int maxSide, std::string* why) {
    if (!ReadTgaType(file, header, why) || !ReadTgaDimensions(file, header, why) ||
        !IsSupported(*header, maxSide, why)) {
        return false;
    }
    if (std::fseek(file, header->idLength, SEEK_CUR) != 0) {
        return Refuse(why, "is truncated inside its image ID");
    }
    return true;
}

} // namespace

std::unique_ptr<unsigned char[]> TextureManager::ReadTga(const char* path, int* width, int* height,
                                                         int* channels, std::string* why,
                                                         int maxSide) {
    InputFile file = OpenInputFile(path, why);
    TgaHeader header{};
    if (file == nullptr || !ReadTgaHeader(file.get(), &header, maxSide, why)) {
        return nullptr;
    }
    int pixelChannels = header.depth / 8;
    // The file's rows follow each other without gaps; the buffer's are padded to 4 bytes.
    std::uint64_t storedBytes =
        static_cast<std::uint64_t>(header.width) * pixelChannels * header.height;
    std::unique_ptr<unsigned char[]> pixels = ReadPixelBytes(
        file.get(), storedBytes, PaddedRowBytes(header.width, pixelChannels) * header.height, why);
    if (pixels == nullptr) {
        return nullptr;
    }
    SpreadRows(pixels.get(), header.width, header.height, pixelChannels);
    // Every buffer starts with the picture's bottom row, as a bottom-left file stores it.
    if ((header.descriptor & kTopOrigin) != 0) {
        FlipRows(pixels.get(), header.width, header.height, pixelChannels);
    }
    SwapRedAndBlue(pixels.get(), header.width, header.height, pixelChannels);
    *width = header.width;
    *height = header.height;
    *channels = pixelChannels;
    return pixels;
}
