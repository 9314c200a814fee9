#pragma once

#include "tools/image.h"

// Writes a 4-channel `image` as an 8-bit RGBA PNG, rows from the top of the picture down (the
// image's rows are bottom-up, as everywhere in this tool). Returns false when the image is not
// RGBA or the file cannot be written.
bool WritePng(const char* path, const Image& image);
