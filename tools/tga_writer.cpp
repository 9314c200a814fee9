#include "tools/tga_writer.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kHeaderSize = 18;
constexpr std::uint8_t kTrueColourType = 2;
constexpr std::uint8_t kAlphaBits = 8;

void PutLittleEndian16(std::uint8_t* out, int value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// No image ID and no colour map, so the pixels follow the header at byte 18.
std::array<std::uint8_t, kHeaderSize> Header(const Image& image) {
    std::array<std::uint8_t, kHeaderSize> header{};
    header[2] = kTrueColourType;
    PutLittleEndian16(&header[12], image.width);
    PutLittleEndian16(&header[14], image.height);
    header[16] = static_cast<std::uint8_t>(image.channels * 8);
    // Origin bits left clear: the rows are stored from the bottom of the picture up.
    header[17] = image.channels == 4 ? kAlphaBits : 0;
    return header;
}

// TGA keeps blue first; the image keeps red first.
std::vector<std::uint8_t> ToBlueFirst(const Image& image) {
    std::vector<std::uint8_t> stored(image.pixels);
    for (std::size_t i = 0; i + 2 < stored.size(); i += image.channels) {
        std::swap(stored[i], stored[i + 2]);
    }
    return stored;
}

} // namespace

bool WriteTga(const char* path, const Image& image) {
    std::array<std::uint8_t, kHeaderSize> header = Header(image);
    std::vector<std::uint8_t> stored = ToBlueFirst(image);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                   std::fwrite(stored.data(), 1, stored.size(), file) == stored.size();
    return std::fclose(file) == 0 && written;
}
