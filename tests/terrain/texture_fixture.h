#pragma once

#include "tests/support/temp_folder.h"

#include <string>

// Writes a 4 x 4 uncompressed 24-bit TGA image of one colour into `folder` and returns its
// path.
std::string WriteSolidTga(const TempFolder& folder, const std::string& name, unsigned char red,
                          unsigned char green, unsigned char blue);
