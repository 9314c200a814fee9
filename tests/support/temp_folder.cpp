#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <random>

// A random name that no folder has yet, made by the one call that fails when it exists, so
// that tests running at the same time never share one. Forward slashes on every system.
TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 names(seed());
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        std::filesystem::path candidate = base / ("veltra-" + std::to_string(names() % 1000000000));
        if (std::filesystem::create_directory(candidate, error)) {
            path = candidate.generic_string();
            return;
        }
    }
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
