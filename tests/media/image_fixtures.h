#pragma once

#include <cstdint>
#include <string>

// Small BMP and TGA files written byte by byte, for the reader, texture manager and font tests.

struct BmpLayout {
    std::string type = "BM";
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    // Written into the image-size field when set; otherwise the field holds the pixel bytes.
    bool zeroImageSize = false;
    // Bytes between the 40-byte info header and the pixels (a longer info header or a colour
    // table); the pixel data offset field points past them.
    std::uint32_t extraHeaderBytes = 0;
};

struct TgaLayout {
    std::string imageId;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 2;
    std::uint16_t width = 4;
    std::uint16_t height = 2;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;
};

// Headers followed by `pixels` exactly as given (rows already padded for a BMP).
std::string BmpFile(const BmpLayout& layout, const std::string& pixels);
std::string TgaFile(const TgaLayout& layout, const std::string& pixels);

// `count` bytes of a pattern that repeats only every 251 bytes, so that a shifted or swapped
// read shows.
std::string PatternBytes(std::uint64_t count);

// The number of pixel bytes a file of that layout stores.
std::uint64_t BmpPixelBytes(const BmpLayout& layout);
std::uint64_t TgaPixelBytes(const TgaLayout& layout);
