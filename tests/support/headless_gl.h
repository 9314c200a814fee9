#pragma once

#include "platform/gl_context.h"

#include <array>
#include <cstdint>

// A real Mesa rendering context on an invisible window of the given client size, current for
// the object's lifetime. The viewport covers the whole window; every other GL state is the
// library's default.
class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    PlatformWindow* Window() const { return window; }

    // The colour of one pixel of the back buffer, from the bottom-left corner.
    std::array<std::uint8_t, 3> Pixel(int x, int y) const;

private:
    PlatformWindow* window;
    PlatformGLContext* context;
};
