#include "platform/gl_context.h"

#include "platform/sdl/sdl_video.h"

// The window already carries the format it was made with (see OpenPlatformWindow): it is the
// one format on offer, and it matches only the request it was made for.
int ChoosePlatformPixelFormat(PlatformWindow* window, const PixelFormatRequest& request) {
    bool matches = window->pixelFormat == request;
    return window->pixelFormatMade && matches ? 1 : 0;
}

bool SetPlatformPixelFormat(PlatformWindow* window, int format) {
    return window->pixelFormatMade && format == 1;
}

PlatformGLContext* CreateGLContext(PlatformWindow* window) {
    return static_cast<PlatformGLContext*>(SDL_GL_CreateContext(window->window));
}

bool MakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context) {
    return SDL_GL_MakeCurrent(window == nullptr ? nullptr : window->window, context) == 0;
}

void DeleteGLContext(PlatformGLContext* context) {
    SDL_GL_DeleteContext(context);
}

void SwapWindowBuffers(PlatformWindow* window) {
    SDL_GL_SwapWindow(window->window);
}
