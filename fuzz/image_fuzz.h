#pragma once

#include "media/texture_manager.h"

#include <cstddef>
#include <cstdint>

// How one image reader is fuzzed: what the bmp and tga targets share.
struct ImageFuzzTarget {
    // The name the input is written as; the reader does not look at it.
    const char* fileName;
    ImageReader read;
    // No file shorter than this holds an image of the format, and the promise that says so.
    std::size_t shortestFile;
    const char* shortestPromise;
    // The format's own checks of an image the reader gave for `file`: its pixels against the
    // file's bytes.
    void (*checkPixels)(const std::uint8_t* file, std::size_t size, const unsigned char* pixels,
                        int width, int height, int channels);
};

// Writes the input as the target's file and reads it; an image the reader gives must come
// from a file of at least the shortest length, pass CheckImage (fuzz/image_checks.h) and the
// target's own pixel checks. A refused file is fine.
void FuzzImageFile(const ImageFuzzTarget& target, const std::uint8_t* data, std::size_t size);
