/*
 * Every picture is encoded to PNG before any output is written, because the directory at the front
 * must state each PNG's size and position. The header, the directory entries and the PNGs then go
 * into one buffer, numbers low byte first.
 */
#include "tools/icon_file.h"

#include "media/png_writer.h"

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;

void Append16(std::vector<std::uint8_t>* bytes, unsigned value) {
    bytes->push_back(static_cast<std::uint8_t>(value));
    bytes->push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(std::vector<std::uint8_t>* bytes, std::size_t value) {
    Append16(bytes, static_cast<unsigned>(value & 0xffff));
    Append16(bytes, static_cast<unsigned>(value >> 16));
}

} // namespace

std::vector<std::uint8_t> EncodeIconFile(const std::vector<Image>& pictures) {
    std::vector<std::vector<std::uint8_t>> encoded(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Image& picture = pictures[i];
        // One failed picture gives up the whole icon, so no entry ever points at an empty PNG.
        if (!EncodePng(picture.width, picture.height, picture.channels, picture.pixels.data(),
                       &encoded[i])) {
            return {};
        }
    }
    std::vector<std::uint8_t> bytes;
    Append16(&bytes, 0);
    Append16(&bytes, 1); // an icon, not a cursor
    Append16(&bytes, static_cast<unsigned>(pictures.size()));
    // Offsets count from the start of the file: with two pictures the first PNG begins at 6 + 2 *
    // 16 = 38.
    std::size_t offset = kDirectoryHeader + kDirectoryEntry * pictures.size();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // A side of 256 is written as 0, since the entry holds a byte.
        bytes.push_back(static_cast<std::uint8_t>(pictures[i].width));
        bytes.push_back(static_cast<std::uint8_t>(pictures[i].height));
        bytes.push_back(0); // no palette
        // Reserved, zero in the icon format.
        bytes.push_back(0);
        Append16(&bytes, 1);  // colour planes
        Append16(&bytes, 32); // bits a pixel
        Append32(&bytes, encoded[i].size());
        Append32(&bytes, offset);
        offset += encoded[i].size();
    }
    // Same order as the entries and nothing between the PNGs, since each offset is the sum of the
    // sizes before it.
    for (const std::vector<std::uint8_t>& png : encoded) {
        bytes.insert(bytes.end(), png.begin(), png.end());
    }
    return bytes;
}
