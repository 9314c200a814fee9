#include "platform/gl_context.h"
#include "platform/win32/win32_window.h"

#include <cstdint>

namespace {

// A double-buffered RGBA format for a window with OpenGL, with the requested colour and
// depth bits; everything else 0: the main plane, no alpha, accumulation, stencil or auxiliary
// buffers.
PIXELFORMATDESCRIPTOR DescriptorOf(const PixelFormatRequest& request) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (request.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(request.colourBits);
    descriptor.cDepthBits = static_cast<BYTE>(request.depthBits);
    descriptor.iLayerType = PFD_MAIN_PLANE;
    return descriptor;
}

// The request the latest choice was made for, which SetPixelFormat is handed with the format.
PIXELFORMATDESCRIPTOR chosenDescriptor{};

} // namespace

int PlatformChoosePixelFormat(PlatformWindow* window, const PixelFormatRequest& request) {
    chosenDescriptor = DescriptorOf(request);
    return ChoosePixelFormat(window->deviceContext, &chosenDescriptor);
}

bool PlatformSetPixelFormat(PlatformWindow* window, int format) {
    return SetPixelFormat(window->deviceContext, format, &chosenDescriptor) != 0;
}

// wglCreateContext makes the system's legacy context, in which immediate mode and display
// lists work.
PlatformGLContext* PlatformCreateGLContext(PlatformWindow* window) {
    return reinterpret_cast<PlatformGLContext*>(wglCreateContext(window->deviceContext));
}

bool PlatformMakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context) {
    HDC deviceContext = window == nullptr ? nullptr : window->deviceContext;
    return wglMakeCurrent(deviceContext, reinterpret_cast<HGLRC>(context)) != 0;
}

void PlatformDeleteGLContext(PlatformGLContext* context) {
    wglDeleteContext(reinterpret_cast<HGLRC>(context));
}

void PlatformSwapWindowBuffers(PlatformWindow* window) {
    SwapBuffers(window->deviceContext);
}

// Some drivers answer an unknown name with 1, 2, 3 or -1 instead of null.
PlatformGLFunction PlatformGetGLProcAddress(const char* name) {
    PROC function = wglGetProcAddress(name);
    auto value = reinterpret_cast<std::intptr_t>(function);
    if (value >= -1 && value <= 3) {
        return nullptr;
    }
    return reinterpret_cast<PlatformGLFunction>(function);
}
