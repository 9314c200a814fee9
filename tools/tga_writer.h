#pragma once

#include "tools/image.h"

// Writes `image` as an uncompressed true-colour TGA (image type 2) with no image ID and no
// colour map, stored bottom-up: 24-bit for 3 channels, 32-bit with 8 alpha bits for 4.
// Returns false when the file cannot be written.
bool WriteTga(const char* path, const Image& image);
