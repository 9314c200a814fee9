/*
 * Decodes a narrow kind of PNG into plain rows of pixels. ReadPng walks the chunks, takes the size
 * and channel count from the header, joins the image data, inflates it in one go and has Unfilter
 * copy the pixels out. A failed check leaves `valid` false, though other fields may be filled by
 * then.
 */
#include "tests/support/png_file.h"

#include "tests/support/file_contents.h"

#include <zlib.h>

namespace {

bool Unfilter(const std::vector<std::uint8_t>& rows, PngPicture* picture) {
    std::size_t rowBytes = static_cast<std::size_t>(picture->width) * picture->channels;
    // A stored row is one filter byte and its pixels: 2 x 2 in RGB takes (6 + 1) * 2 = 14 bytes.
    if (rows.size() != (rowBytes + 1) * picture->height) {
        return false;
    }
    for (std::size_t row = 0; row < picture->height; ++row) {
        const std::uint8_t* stored = &rows[row * (rowBytes + 1)];
        if (stored[0] != 0) {
            return false;
        }
        picture->pixels.insert(picture->pixels.end(), stored + 1, stored + 1 + rowBytes);
    }
    return true;
}

// 8 bits, RGB (2) or RGBA (6), deflate, no interlace; 0 for any other header.
int ChannelsOfHeader(const std::string& header) {
    if (header.size() != 13 || header[8] != 8 || header.substr(10, 3) != std::string(3, '\0')) {
        return 0;
    }
    return header[9] == 2 ? 3 : header[9] == 6 ? 4 : 0;
}

} // namespace

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast keeps a byte above 127 from being sign-extended over the bits already gathered.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

PngPicture ReadPng(const std::string& path) {
    std::string bytes = FileContents(path);
    PngPicture picture;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return picture;
    }
    std::string data;
    bool ended = false;
    // A chunk has 12 bytes besides its body (length, type, CRC), so a 13-byte header moves `at`
    // from 8 to 33.
    for (std::size_t at = 8; !ended && at + 12 <= bytes.size();) {
        std::uint32_t length = BigEndian32(bytes, at);
        if (at + 12 + length > bytes.size()) {
            return picture;
        }
        std::string type = bytes.substr(at + 4, 4);
        auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        // The CRC covers the type and the body but not the length field, hence length + 4.
        if (crc32(0L, chunk, length + 4) != BigEndian32(bytes, at + 8 + length)) {
            return picture;
        }
        std::string body = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            picture.width = BigEndian32(body, 0);
            picture.height = BigEndian32(body, 4);
            picture.channels = ChannelsOfHeader(body);
            if (picture.channels == 0) {
                return picture;
            }
        } else if (type == "IDAT") {
            // The chunks' bodies form one compressed stream, so they are joined before inflating.
            data += body;
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    std::vector<std::uint8_t> rows(
        (static_cast<std::size_t>(picture.width) * picture.channels + 1) * picture.height);
    uLongf size = rows.size();
    // uncompress sets `size` to what it wrote; the order of the checks keeps Unfilter from running
    // on a short result.
    picture.valid = ended && picture.channels != 0 &&
                    uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                               data.size()) == Z_OK &&
                    size == rows.size() && Unfilter(rows, &picture);
    return picture;
}
