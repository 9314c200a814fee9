#pragma once

#include <string>

// The bytes of the file at `path`, read in one go (a heightmap has millions of them); empty
// when the file cannot be read.
std::string FileContents(const std::string& path);
