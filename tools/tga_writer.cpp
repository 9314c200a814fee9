#include "tools/tga_writer.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int HeaderSize = 18;
constexpr std::uint8_t TrueColourType = 2;
constexpr std::uint8_t AlphaBits = 8;

void PutLittleEndian16(std::uint8_t* out, int value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void FillHeader(std::uint8_t* header, const Image& image) {
    for (int i = 0; i < HeaderSize; ++i) {
        header[i] = 0;
    }
    header[2] = TrueColourType;
    PutLittleEndian16(header + 12, image.width);
    PutLittleEndian16(header + 14, image.height);
    header[16] = static_cast<std::uint8_t>(image.channels * 8);
    // Origin bits left clear: the rows are stored from the bottom of the picture up.
    header[17] = image.channels == 4 ? AlphaBits : 0;
}

// TGA keeps blue first; the image keeps red first.
std::vector<std::uint8_t> ToBlueFirst(const Image& image) {
    std::vector<std::uint8_t> stored(image.pixels);
    for (std::size_t i = 0; i + 2 < stored.size(); i += image.channels) {
        std::swap(stored[i], stored[i + 2]);
    }
    return stored;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool WriteTga(const char* path, const Image& image) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        return false;
    }
    std::uint8_t header[HeaderSize];
    FillHeader(header, image);
    std::vector<std::uint8_t> stored = ToBlueFirst(image);
    bool written = std::fwrite(header, 1, HeaderSize, file.get()) == HeaderSize &&
                   std::fwrite(stored.data(), 1, stored.size(), file.get()) == stored.size();
    return std::fclose(file.release()) == 0 && written;
}
