#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-XXXXXX").string();
    path = mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

TempFolder::~TempFolder() {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}
