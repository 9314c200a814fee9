#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Reading helpers shared by the BMP and TGA readers: an image file that closes itself, and
// the little-endian fields of their headers.

struct ImageFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using ImageFile = std::unique_ptr<std::FILE, ImageFileCloser>;

// Null when the file cannot be opened.
ImageFile OpenImageFile(const char* path);

// Reads exactly `count` bytes; false when the file ends first or the read fails.
bool ReadExactly(std::FILE* file, void* bytes, std::uint64_t count);

// The number of bytes from the current position to the end of the file, 0 when unknown.
std::uint64_t BytesLeft(std::FILE* file);

std::uint16_t LittleEndian16(const unsigned char* bytes);
std::uint32_t LittleEndian32(const unsigned char* bytes);
