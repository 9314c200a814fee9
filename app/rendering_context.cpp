#include "app/rendering_context.h"

#include "app/app_context.h"
#include "platform/gl.h"
#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "platform/messages.h"

PixelFormatRequest MakePixelFormatRequest(int colourBits) {
    int bits = colourBits & 0xFF;
    return PixelFormatRequest{bits, bits, true};
}

bool SelectPixelFormat(PlatformWindow* window) {
    int format = PlatformChoosePixelFormat(window, MakePixelFormatRequest(appContext.colourBits));
    if (format == 0) {
        PlatformShowErrorBox("ChoosePixelFormat failed");
        return false;
    }
    if (!PlatformSetPixelFormat(window, format)) {
        PlatformShowErrorBox("SetPixelFormat failed");
        return false;
    }
    return true;
}

void CreateRenderingContext(int width, int height, int viewDepth) {
    if (!SelectPixelFormat(appContext.window)) {
        PlatformPostQuitRequest(0);
    }
    appContext.renderingContext = PlatformCreateGLContext(appContext.window);
    PlatformMakeGLContextCurrent(appContext.window, appContext.renderingContext);
    glEnable(GL_DEPTH_TEST);
    ConfigureProjection(width, height, viewDepth);
}

void ConfigureProjection(int width, int height, int viewDepth) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewY, static_cast<double>(width) / static_cast<double>(height), 1.0,
                   static_cast<double>(viewDepth));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
