/*
 * Encodes a bottom-up RGBA image as a PNG built wholly in memory, then writes it out in one go.
 * The rows are turned top-down and prefixed with a filter byte, deflated by zlib into one block,
 * and wrapped in checksummed chunks behind the signature. Compression runs before the file is
 * opened, so an image with the wrong channel count or a zlib failure leaves an existing file at
 * the path untouched.
 */
#include "tools/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kRgbaColourType = 6;
constexpr std::uint8_t kNoFilter = 0;

void PutBigEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
    // Most significant byte first, as PNG requires: 800 is 0x00000320 and goes out as 00 00 03 20.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

// A chunk: its data's length, its type, the data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>* out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an index because the inserts below may reallocate the buffer, which would leave a
    // pointer dangling.
    std::size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0L, out->data() + typeAt, static_cast<uInt>(out->size() - typeAt));
    PutBigEndian32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> HeaderData(const Image& image) {
    std::vector<std::uint8_t> data;
    PutBigEndian32(&data, static_cast<std::uint32_t>(image.width));
    PutBigEndian32(&data, static_cast<std::uint32_t>(image.height));
    // Bit depth, colour type, then deflate compression, adaptive filtering, no interlace.
    data.insert(data.end(), {kBitDepth, kRgbaColourType, 0, 0, 0});
    return data;
}

// Each stored row starts with its filter type; the first stored row is the picture's top.
std::vector<std::uint8_t> FilteredRows(const Image& image) {
    std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> rows;
    rows.reserve((rowBytes + 1) * image.height);
    for (int row = image.height - 1; row >= 0; --row) {
        const std::uint8_t* pixels = image.Pixel(0, row);
        rows.push_back(kNoFilter);
        rows.insert(rows.end(), pixels, pixels + rowBytes);
    }
    return rows;
}

bool Compress(const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>* packed) {
    // The worst-case size; compress2 then overwrites it with the real length, and the second
    // resize drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed->resize(size);
    if (compress2(packed->data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed->resize(size);
    return true;
}

} // namespace

bool WritePng(const char* path, const Image& image) {
    std::vector<std::uint8_t> packed;
    // The channel test must come first, since FilteredRows takes four bytes per pixel.
    if (image.channels != 4 || !Compress(FilteredRows(image), &packed)) {
        return false;
    }
    std::vector<std::uint8_t> bytes(kSignature, kSignature + sizeof kSignature);
    PutChunk(&bytes, "IHDR", HeaderData(image));
    PutChunk(&bytes, "IDAT", packed);
    PutChunk(&bytes, "IEND", {});
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so its failure counts too; it runs even after a short write,
    // to release the handle.
    return std::fclose(file) == 0 && written;
}
