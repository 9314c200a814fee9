/*
 * Turns a pixel buffer into a complete PNG in memory, then writes it to disk. The rows are
 * reordered, compressed by zlib and framed as one header, one data and one end chunk behind the
 * signature. Encoding finishes before the target is opened, so a refused picture leaves an
 * existing file untouched.
 */
#include "media/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kRgbColourType = 2;
constexpr std::uint8_t kRgbaColourType = 6;
constexpr std::uint8_t kNoFilter = 0;

bool Refuse(std::string* why, const std::string& reason) {
    if (why != nullptr) {
        *why = reason;
    }
    return false;
}

void PutBigEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
    // Highest byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

// A chunk: its data's length, its type, the data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>* out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, which keeps the length out of the CRC.
    std::size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0L, out->data() + typeAt, static_cast<uInt>(out->size() - typeAt));
    PutBigEndian32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> HeaderData(int width, int height, int channels) {
    std::vector<std::uint8_t> data;
    PutBigEndian32(&data, static_cast<std::uint32_t>(width));
    PutBigEndian32(&data, static_cast<std::uint32_t>(height));
    std::uint8_t colourType = channels == 4 ? kRgbaColourType : kRgbColourType;
    // Bit depth, colour type, then deflate compression, adaptive filtering, no interlace.
    data.insert(data.end(), {kBitDepth, colourType, 0, 0, 0});
    return data;
}

// Each stored row starts with its filter type; the first stored row is the picture's top.
std::vector<std::uint8_t> FilteredRows(int width, int height, int channels,
                                       const std::uint8_t* pixels) {
    // Widened before multiplying, so that the product is not computed in int. For a 2 x 2 RGB
    // picture rowBytes is 6 and the result 14 bytes: a 0, the row at offset 6, another 0, then the
    // row at offset 0.
    std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> rows;
    rows.reserve((rowBytes + 1) * height);
    for (int row = height - 1; row >= 0; --row) {
        const std::uint8_t* stored = pixels + rowBytes * row;
        rows.push_back(kNoFilter);
        rows.insert(rows.end(), stored, stored + rowBytes);
    }
    return rows;
}

bool Compress(const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>* packed) {
    // The bound is zlib's worst case, so the output always has room. compress2 takes the capacity
    // in `size` and leaves the real length there, to which the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed->resize(size);
    if (compress2(packed->data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        return false;
    }
    packed->resize(size);
    return true;
}

} // namespace

bool EncodePng(int width, int height, int channels, const std::uint8_t* pixels,
               std::vector<std::uint8_t>* bytes, std::string* why) {
    if ((channels != 3 && channels != 4) || width < 1 || height < 1 || pixels == nullptr) {
        return Refuse(why, "only RGB or RGBA pictures of at least one pixel are written");
    }
    std::vector<std::uint8_t> packed;
    if (!Compress(FilteredRows(width, height, channels, pixels), &packed)) {
        return Refuse(why, "the picture cannot be compressed (too little memory)");
    }
    // Replaces whatever the caller's vector held, and only once compression has succeeded; a
    // refusal above leaves it unchanged.
    bytes->assign(kSignature, kSignature + sizeof kSignature);
    PutChunk(bytes, "IHDR", HeaderData(width, height, channels));
    PutChunk(bytes, "IDAT", packed);
    PutChunk(bytes, "IEND", {});
    return true;
}

bool WriteAndClose(std::FILE* file, const char* path, const std::vector<std::uint8_t>& bytes,
                   std::string* why) {
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept at once, because the fclose below may set errno itself.
    int writeError = errno;
    // Closed even after a failed write, since this function owns the file. Buffered bytes may
    // reach the disk only here, so a full disk can first show as a failed close.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path);
        return Refuse(why, std::strerror(written ? errno : writeError));
    }
    return true;
}

bool WritePng(const char* path, int width, int height, int channels, const std::uint8_t* pixels,
              std::string* why) {
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(width, height, channels, pixels, &bytes, why)) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return Refuse(why, std::strerror(errno));
    }
    return WriteAndClose(file, path, bytes, why);
}
