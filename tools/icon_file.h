#pragma once

#include "tools/image.h"

#include <cstdint>
#include <string>
#include <vector>

// The Windows icon file (.ico) of the program's icon pictures, which the Windows build's
// resources (windres) put into veltra.exe and veltra-import.exe: a directory of the pictures
// and each picture as a PNG (the form Windows reads since Vista, at every size). The pictures
// are square 4-channel images stored bottom-up, as MakeAppIcon makes them, of sides 1 to 256.
// Empty when a picture cannot be encoded.
std::vector<std::uint8_t> EncodeIconFile(const std::vector<Image>& pictures);
