#include "platform/gl_context.h"

#include "platform/sdl/sdl_video.h"

// The window already carries the format it was made with (see PlatformOpenWindow): it is the
// one format on offer, and it matches only the request it was made for.
int PlatformChoosePixelFormat(PlatformWindow* window, const PixelFormatRequest& request) {
    bool matches = window->pixelFormat == request;
    return window->pixelFormatMade && matches ? 1 : 0;
}

bool PlatformSetPixelFormat(PlatformWindow* window, int format) {
    return window->pixelFormatMade && format == 1;
}

PlatformGLContext* PlatformCreateGLContext(PlatformWindow* window) {
    return static_cast<PlatformGLContext*>(SDL_GL_CreateContext(window->window));
}

bool PlatformMakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context) {
    return SDL_GL_MakeCurrent(window == nullptr ? nullptr : window->window, context) == 0;
}

void PlatformDeleteGLContext(PlatformGLContext* context) {
    SDL_GL_DeleteContext(context);
}

void PlatformSwapWindowBuffers(PlatformWindow* window) {
    SDL_GL_SwapWindow(window->window);
}

PlatformGLFunction PlatformGetGLProcAddress(const char* name) {
    return reinterpret_cast<PlatformGLFunction>(SDL_GL_GetProcAddress(name));
}
