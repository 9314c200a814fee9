/*
 * Puts a backend's window, GL context and key table through real Platform calls and records
 * failures as gtest expectations, so the calling test mostly runs on. The first check leaves the
 * chosen format set on the window, the second needs a current GL context, and the key check needs
 * neither.
 */
#include "tests/platform/backend_checks.h"

#include "platform/gl.h"
#include "platform/gl_context.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

int ExpectRequestedClientAreaAndPixelFormat(PlatformWindow* window, const WindowRequest& request) {
    int width = 0;
    int height = 0;
    PlatformReadClientSize(window, &width, &height);
    EXPECT_EQ(width, request.clientWidth);
    EXPECT_EQ(height, request.clientHeight);
    int format = PlatformChoosePixelFormat(window, request.pixelFormat);
    EXPECT_NE(format, 0);
    // With format 0 the short circuit skips the set call, and the expectation still fails.
    EXPECT_TRUE(format != 0 && PlatformSetPixelFormat(window, format));
    return format;
}

void ExpectCompatibilityContextWithBufferObjects() {
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
    glNewList(glGenLists(1), GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glEnd();
    glEndList();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    using GenBuffers = void (*)(GLsizei count, GLuint * names);
    auto genBuffers = reinterpret_cast<GenBuffers>(PlatformGetGLProcAddress("glGenBuffers"));
    // A fatal assertion returns from this void function, so a null pointer is not called below.
    ASSERT_NE(genBuffers, nullptr) << "OpenGL 1.5 on Mesa";
    GLuint buffer = 0;
    genBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
}

void ExpectEveryKeyMapped() {
    for (int held = 0; held < static_cast<int>(Key::Count); ++held) {
        EXPECT_TRUE(PlatformMapsKey(static_cast<Key>(held)))
            << "Key " << held << " (counted from 0 in platform/keys.h)";
    }
    // None stands for no key, so the count starts one above it.
    for (int pressed = static_cast<int>(PressedKey::None) + 1;
         pressed < static_cast<int>(PressedKey::Count); ++pressed) {
        EXPECT_TRUE(PlatformMapsKey(static_cast<PressedKey>(pressed)))
            << "PressedKey " << pressed << " (counted from None, 0, in platform/keys.h)";
    }
}
