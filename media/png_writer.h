#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit PNG files: the program's screenshots and the tools' icons.

// Writes `width` x `height` pixels of `channels` bytes each (3: RGB, 4: RGBA), red first, rows
// packed without padding from the bottom of the picture up (as OpenGL reads a framebuffer and
// as the tools store their images), to the file at `path`, replacing it. False, with `why`
// (when not null) saying why in a user's words, when the pixels are not RGB or RGBA, cannot be
// compressed or the file cannot be written.
bool WritePng(const char* path, int width, int height, int channels, const std::uint8_t* pixels,
              std::string* why = nullptr);
