/*
 * Opens a window, makes a GL context current on it for drawing and reading back pixels, and
 * deletes the context at the end.
 */
#include "tests/support/headless_gl.h"

#include "platform/gl.h"
#include "platform/window.h"

#include <gtest/gtest.h>

HeadlessGL::HeadlessGL(int width, int height) {
    WindowRequest request{"HeadlessGL", "HeadlessGL", width, height, false, {24, 24, true}};
    window = PlatformOpenWindow(request, nullptr);
    context = window == nullptr ? nullptr : PlatformCreateGLContext(window);
    // A failure here marks the test failed but does not stop it.
    if (context == nullptr || !PlatformMakeGLContextCurrent(window, context)) {
        ADD_FAILURE() << "no headless GL context";
        return;
    }
    glViewport(0, 0, width, height);
}

HeadlessGL::~HeadlessGL() {
    if (context != nullptr) {
        // Released first, so that the context is not current when it is deleted.
        PlatformMakeGLContextCurrent(nullptr, nullptr);
        PlatformDeleteGLContext(context);
    }
}

std::array<std::uint8_t, 3> HeadlessGL::Pixel(int x, int y) const {
    std::array<std::uint8_t, 3> rgb{};
    // This setting stays in the context after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
