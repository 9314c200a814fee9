/*
 * Opens files through the platform layer and takes exact byte counts, remaining sizes and
 * little-endian numbers from them.
 */
#include "media/input_file.h"

#include "platform/files.h"

InputFile OpenInputFile(const char* path, std::string* why) {
    return InputFile(PlatformOpenRegularFile(path, why));
}

bool ReadExactly(std::FILE* file, void* bytes, std::uint64_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

std::uint64_t BytesLeft(std::FILE* file) {
    long here = std::ftell(file);
    // The size is found by seeking to the end, so a file that cannot seek counts as 0; the old
    // position is put back below.
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? 0 : static_cast<std::uint64_t>(end - here);
}

std::uint16_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more does not fit an int
    // once shifted by 24.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool Refuse(std::string* why, const std::string& cause) {
    if (why != nullptr) {
        *why = cause;
    }
    return false;
}

void SkipByteOrderMark(std::FILE* file) {
    unsigned char start[3];
    if (!ReadExactly(file, start, sizeof start) || start[0] != 0xEF || start[1] != 0xBB ||
        start[2] != 0xBF) {
        // Rewinding also clears the end-of-file state that a file shorter than three bytes has
        // just set.
        std::rewind(file);
    }
}
