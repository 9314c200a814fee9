#pragma once

#include "tests/support/temp_folder.h"

#include <string>

// Writes a 4 x 4 uncompressed 24-bit TGA image of one colour into `folder` and returns its
// path.
std::string WriteSolidTga(const TempFolder& folder, const std::string& name, unsigned char red,
                          unsigned char green, unsigned char blue);

// Writes a `size` x `size` 24-bit TGA image (size a power of two) whose every pixel differs:
// red grows along x, green along y, and blue alternates in squares of 4 x 4, so that a
// texture coordinate that is off shows in the picture.
std::string WritePatternTga(const TempFolder& folder, const std::string& name, int size);
