#pragma once

#include <string>
#include <vector>

// The bytes of the file at `path`, read in one go (a heightmap has millions of them); empty
// when the file cannot be read.
std::string FileContents(const std::string& path);

// The names in `folder`, sorted; none when it cannot be read.
std::vector<std::string> FolderContents(const std::string& folder);
