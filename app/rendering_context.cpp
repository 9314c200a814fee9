/*
 * Gives the window its pixel format and OpenGL context, and sets the projection that the terrain
 * is drawn with. The steps depend on each other: the format is set before the context is made, and
 * the context is current before the first OpenGL call. The near plane follows from the view depth
 * in one function, which both the projection and the warning use, so the two agree.
 */
#include "app/rendering_context.h"

#include "app/app_context.h"
#include "app/error_box.h"
#include "app/main_window.h"
#include "app/scene_file.h"
#include "media/diagnostics.h"
#include "platform/gl.h"
#include "platform/gl_context.h"
#include "platform/messages.h"

#include <cstdio>

PixelFormatRequest MakePixelFormatRequest(int colourBits) {
    // Only the low 8 bits count: 32 stays 32, 280 becomes 24 and 256 becomes 0.
    int bits = colourBits & 0xFF;
    return PixelFormatRequest{bits, bits, true};
}

bool SelectPixelFormat(PlatformWindow* window) {
    PixelFormatRequest request = MakePixelFormatRequest(appContext.colourBits);
    int format = PlatformChoosePixelFormat(window, request);
    if (format == 0) {
        WriteDiagnostic("no pixel format has %d colour and depth bits (options.txt asks for %d "
                        "colour bits, of which the low 8 count); the viewer ends",
                        request.colourBits, appContext.colourBits);
        ShowErrorBox("ChoosePixelFormat failed");
        return false;
    }
    if (!PlatformSetPixelFormat(window, format)) {
        WriteDiagnostic("the window's pixel format cannot be set; the viewer ends");
        ShowErrorBox("SetPixelFormat failed");
        return false;
    }
    return true;
}

// Start-up still runs to its end after a failed pixel format; the quit request then ends the
// run before its first frame, as a failure.
void CreateRenderingContext(int width, int height, int viewDepth) {
    if (!SelectPixelFormat(appContext.window)) {
        PlatformPostQuitRequest(kStartUpFailedExitCode);
    }
    appContext.renderingContext = PlatformCreateGLContext(appContext.window);
    PlatformMakeGLContextCurrent(appContext.window, appContext.renderingContext);
    glEnable(GL_DEPTH_TEST);
    ConfigureProjection(width, height, viewDepth);
}

double NearPlaneFor(int viewDepth) {
    if (viewDepth <= kDeepestViewAtTheNearPlane) {
        return kDesignedNearPlane;
    }
    // Keeps far / near at kDeepestViewAtTheNearPlane: a view 67108864 deep, twice the limit, gets
    // twice the designed near plane. The cast makes the product a double, as the depth is.
    return kDesignedNearPlane * static_cast<double>(viewDepth) / kDeepestViewAtTheNearPlane;
}

// Only options.txt can ask for such a depth: a scene's stops well short of it.
static_assert(kMaxSceneViewDepth <= kDeepestViewAtTheNearPlane, "a scene's view keeps its plane");

void WarnOfAMovedNearPlane(int viewDepth) {
    if (viewDepth <= kDeepestViewAtTheNearPlane) {
        return;
    }
    char cause[256];
    std::snprintf(cause, sizeof cause,
                  "a view depth of %d is more than the projection resolves with its near plane at "
                  "%g (%d at most, or no terrain is drawn): the near plane is moved to %.2f "
                  "units, and nearer terrain is not drawn",
                  viewDepth, kDesignedNearPlane, kDeepestViewAtTheNearPlane,
                  NearPlaneFor(viewDepth));
    ReportFileProblem("options file", "options.txt", cause);
}

void ConfigureProjection(int width, int height, int viewDepth) {
    // The height divides the width below, and a window can have a client area with no height.
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies the matrix it finds, so without the reset a second call would
    // stack one projection on another.
    glLoadIdentity();
    gluPerspective(static_cast<double>(appContext.settings.fieldOfView),
                   static_cast<double>(width) / static_cast<double>(height),
                   NearPlaneFor(viewDepth), static_cast<double>(viewDepth));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
