#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Reading the files the user names (options, scene, heightmap, images): a file that closes
// itself, opened only when it is a regular file, and the little-endian fields of image headers.
// Why a file was refused is reported through ReportFileProblem (diagnostics.h).

struct InputFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using InputFile = std::unique_ptr<std::FILE, InputFileCloser>;

// Opens the file for reading, in binary. Null when it cannot be opened or is not a regular
// file: a FIFO, a device or a folder is refused before anything is read from it, so that it
// cannot block the viewer. When `why` is not null it then says which, in a user's words.
InputFile OpenInputFile(const char* path, std::string* why);

// Reads exactly `count` bytes; false when the file ends first or the read fails.
bool ReadExactly(std::FILE* file, void* bytes, std::uint64_t count);

// The number of bytes from the current position to the end of the file, 0 when unknown.
std::uint64_t BytesLeft(std::FILE* file);

std::uint16_t LittleEndian16(const unsigned char* bytes);
std::uint32_t LittleEndian32(const unsigned char* bytes);

// Passes over a UTF-8 byte-order mark at the start of a text file (as some editors write);
// leaves the file at its start when there is none.
void SkipByteOrderMark(std::FILE* file);

// Stores `cause` in `why` when it is not null; always false, so that a refusal reads
// `return Refuse(why, "...");`.
bool Refuse(std::string* why, const std::string& cause);
