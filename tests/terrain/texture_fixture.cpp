/*
 * Builds uncompressed TGA images in memory, an 18-byte header followed by raw pixels, and writes
 * each through the folder in one call.
 */
#include "tests/terrain/texture_fixture.h"

std::string WriteSolidTga(const TempFolder& folder, const std::string& name, unsigned char red,
                          unsigned char green, unsigned char blue) {
    // Type 2 (true colour), no identification field, no colour map, 4 x 4 at 24 bits.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 4;
    bytes[14] = 4;
    bytes[16] = 24;
    for (int pixel = 0; pixel < 16; ++pixel) {
        // TGA stores a pixel's bytes in the order blue, green, red.
        bytes.push_back(static_cast<char>(blue));
        bytes.push_back(static_cast<char>(green));
        bytes.push_back(static_cast<char>(red));
    }
    return folder.Write(name, bytes);
}

std::string WritePatternTga(const TempFolder& folder, const std::string& name, int size) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are 16-bit little-endian fields: a size of 256 gives the bytes 0 and 1.
    bytes[12] = static_cast<char>(size & 0xFF);
    bytes[13] = static_cast<char>(size >> 8);
    bytes[14] = static_cast<char>(size & 0xFF);
    bytes[15] = static_cast<char>(size >> 8);
    bytes[16] = 24;
    // Header byte 17 stays zero, so the origin is bottom-left and y = 0 is the picture's bottom
    // row.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bytes.push_back(static_cast<char>(((x / 4 + y / 4) % 2) * 255));
            // Scales 0 to size - 1 onto 0 to 255; the divisor requires a size of at least 2.
            bytes.push_back(static_cast<char>(y * 255 / (size - 1)));
            bytes.push_back(static_cast<char>(x * 255 / (size - 1)));
        }
    }
    return folder.Write(name, bytes);
}
