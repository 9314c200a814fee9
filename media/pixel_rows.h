#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The row layout of the pixel buffers that the image readers hand out: pixels of `channels`
// bytes, red first, each row starting on a 4-byte boundary. That is the layout OpenGL's
// default unpack alignment reads, so a buffer uploads as it is, 2-pixel-wide images included.

std::uint64_t PaddedRowBytes(int width, int channels);

// Null when the memory is not available; `why` (when not null) then says so.
std::unique_ptr<unsigned char[]> AllocatePixels(std::uint64_t size, std::string* why);

// Reads the `storedBytes` pixel bytes that follow in `file` into a new buffer of `bufferBytes`
// (at least `storedBytes`). Null, with `why` saying so, when the file holds fewer (refused
// before anything is allocated), when the memory is not available or when the read fails.
std::unique_ptr<unsigned char[]> ReadPixelBytes(std::FILE* file, std::uint64_t storedBytes,
                                                std::uint64_t bufferBytes, std::string* why);

// Turns blue-green-red(-alpha) pixels into red-green-blue(-alpha) ones, row by row, leaving
// the filler at the end of each row alone.
void SwapRedAndBlue(unsigned char* pixels, int width, int height, int channels);

// Moves rows stored back to back, as read from a file, to their padded places in the same
// buffer, which holds `height` padded rows; the filler bytes become 0.
void SpreadRows(unsigned char* pixels, int width, int height, int channels);

// Puts the rows of a buffer of `height` padded rows in the opposite order, for files stored
// top row first.
void FlipRows(unsigned char* pixels, int width, int height, int channels);
