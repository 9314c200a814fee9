/*
 * Reads whole files and lists folders for the tests, giving an empty result when that fails.
 */
#include "tests/support/file_contents.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

std::string FileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the file gives its size as the read position; a failed open counts as 0.
    std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (size <= 0) {
        return std::string();
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read fails the stream, and then no partial bytes are returned.
    return file ? bytes : std::string();
}

std::vector<std::string> FolderContents(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
