/*
 * Writes a buffer to disk in binary mode, byte for byte.
 */
#include "tools/file_output.h"

#include <cstdio>

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that a short write still closes the file; its flush can fail too.
    return std::fclose(file) == 0 && written;
}
