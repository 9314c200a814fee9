/*
 * Pairs real SDL contexts with a simulated choice of format, where 1 is the format of the window's
 * own request and 0 is none. Buffer swaps serve as the script's timeline: each is counted, then
 * brings in the messages and cursor positions set for that count.
 */
#include "platform/gl_context.h"

#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_window.h"

// The scripted window's format is the one it was asked for, unless the script says that no
// format matches.
int PlatformChoosePixelFormat(PlatformWindow* window, const PixelFormatRequest& request) {
    bool matches = window->request.pixelFormat == request;
    return Script().pixelFormatUnavailable || !matches ? 0 : 1;
}

bool PlatformSetPixelFormat(PlatformWindow*, int format) {
    return format == 1;
}

PlatformGLContext* PlatformCreateGLContext(PlatformWindow* window) {
    return static_cast<PlatformGLContext*>(SDL_GL_CreateContext(window->surface));
}

bool PlatformMakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context) {
    return SDL_GL_MakeCurrent(window == nullptr ? nullptr : window->surface, context) == 0;
}

void PlatformDeleteGLContext(PlatformGLContext* context) {
    SDL_GL_DeleteContext(context);
}

void PlatformSwapWindowBuffers(PlatformWindow*) {
    PlatformScript& script = Script();
    // Counted before the loops, so that the first swap matches entries marked 1.
    script.bufferSwaps++;
    script.events.push_back("swap");
    for (const auto& [swap, message] : script.messagesAtSwap) {
        if (swap == script.bufferSwaps) {
            script.waitingMessages.push_back(message);
        }
    }
    for (const auto& [swap, cursor] : script.cursorAtSwap) {
        if (swap == script.bufferSwaps) {
            // The last entry for a swap wins. It is not added to cursorMoves, which holds the
            // moves made through PlatformMoveCursor.
            script.cursor = cursor;
        }
    }
}

PlatformGLFunction PlatformGetGLProcAddress(const char* name) {
    return reinterpret_cast<PlatformGLFunction>(SDL_GL_GetProcAddress(name));
}
