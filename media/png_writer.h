#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes 8-bit PNG files: the program's screenshots and the tools' icons.

// The PNG file of `width` x `height` pixels of `channels` bytes each (3: RGB, 4: RGBA), red
// first, rows packed without padding from the bottom of the picture up (as OpenGL reads a
// framebuffer and as the tools store their images), in `bytes`. False, with `why` (when not
// null) saying why in a user's words, when the pixels are not RGB or RGBA or cannot be
// compressed.
bool EncodePng(int width, int height, int channels, const std::uint8_t* pixels,
               std::vector<std::uint8_t>* bytes, std::string* why = nullptr);

// Writes `bytes` into `file`, open for writing at `path`, and closes it; a file that was not
// written whole is removed. False, with `why` (when not null) saying why, when it was not.
bool WriteAndClose(std::FILE* file, const char* path, const std::vector<std::uint8_t>& bytes,
                   std::string* why = nullptr);

// Encodes the pixels as EncodePng does into the file at `path`, replacing it. False, with
// `why` (when not null) saying why in a user's words, when the picture cannot be encoded or
// the file cannot be written.
bool WritePng(const char* path, int width, int height, int channels, const std::uint8_t* pixels,
              std::string* why = nullptr);
