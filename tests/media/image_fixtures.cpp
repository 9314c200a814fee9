/*
 * Builds BMP and TGA files in memory: header fields in file order, then the pixels handed in. The
 * two integer writers put the low byte first, as both formats need, whatever the byte order of the
 * machine. The dimensions come from the layout and are not checked against the pixels, so a test
 * can describe a large image and store few bytes or none.
 */
#include "tests/media/image_fixtures.h"

namespace {

void Put16(std::string& bytes, std::uint32_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& bytes, std::uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

} // namespace

std::uint64_t BmpPixelBytes(const BmpLayout& layout) {
    // Rows are rounded up to a multiple of four bytes: a width of 2 gives (6 + 3) / 4 * 4 = 8.
    // Widening first keeps a width of 2^30 from overflowing.
    std::uint64_t rowBytes = (static_cast<std::uint64_t>(layout.width) * 3 + 3) / 4 * 4;
    return rowBytes *
           static_cast<std::uint64_t>(layout.height < 0 ? -layout.height : layout.height);
}

std::uint64_t TgaPixelBytes(const TgaLayout& layout) {
    return static_cast<std::uint64_t>(layout.width) * layout.height * (layout.depth / 8);
}

std::string BmpFile(const BmpLayout& layout, const std::string& pixels) {
    std::uint32_t pixelOffset = 14 + 40 + layout.extraHeaderBytes;
    std::string bytes = layout.type;
    Put32(bytes, pixelOffset + static_cast<std::uint32_t>(pixels.size()));
    Put32(bytes, 0);
    Put32(bytes, pixelOffset);
    Put32(bytes, 40 + layout.extraHeaderBytes);
    Put32(bytes, static_cast<std::uint32_t>(layout.width));
    Put32(bytes, static_cast<std::uint32_t>(layout.height));
    Put16(bytes, 1);
    Put16(bytes, layout.bitsPerPixel);
    Put32(bytes, layout.compression);
    Put32(bytes, layout.zeroImageSize ? 0 : static_cast<std::uint32_t>(BmpPixelBytes(layout)));
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    bytes.append(layout.extraHeaderBytes, '\xEE');
    return bytes + pixels;
}

std::string TgaFile(const TgaLayout& layout, const std::string& pixels) {
    std::string bytes;
    bytes += static_cast<char>(layout.imageId.size());
    bytes += static_cast<char>(layout.colourMapType);
    bytes += static_cast<char>(layout.imageType);
    bytes.append(5, '\0');
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, layout.width);
    Put16(bytes, layout.height);
    bytes += static_cast<char>(layout.depth);
    bytes += static_cast<char>(layout.descriptor);
    return bytes + layout.imageId + pixels;
}

std::string PatternBytes(std::uint64_t count) {
    std::string bytes(count, '\0');
    for (std::uint64_t i = 0; i < count; ++i) {
        // The values run from 3 to 253, so a zero in an image that was read is not a pattern byte.
        bytes[i] = static_cast<char>(i % 251 + 3);
    }
    return bytes;
}
