#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Byte ranges of one file, wherever it lives (on a web server, through the disk cache): what a
// tiled scene's reader reads a remote file through.
struct RangeReader {
    void* state = nullptr;
    std::uint64_t size = 0; // the file's bytes
    // Reads [offset, offset + length) into `into` (within size); false with `why`, in a user's
    // words, when it cannot (after the reader's own retries). Safe from several threads at once.
    bool (*read)(void* state, std::uint64_t offset, std::size_t length, std::uint8_t* into,
                 std::string* why) = nullptr;
    void (*close)(void* state) = nullptr;
    // Bytes fetched from the server so far (not those served by the cache).
    std::uint64_t (*bytesFetched)(const void* state) = nullptr;
};

// Closes the reader and empties it; nothing for an empty one.
void CloseRangeReader(RangeReader* reader);
