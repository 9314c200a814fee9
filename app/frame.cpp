#include "app/frame.h"

#include "app/app_context.h"
#include "app/reference_grid.h"
#include "app/rendering_context.h"
#include "platform/gl.h"
#include "platform/gl_context.h"

// The lod renderer for this frame's eye, window height and frustum.
void DrawTerrainLod() {
    LodView view{appContext.camera.position, appContext.clientRect.right,
                 appContext.clientRect.bottom, static_cast<float>(kFieldOfViewY),
                 appContext.pixelError};
    terrainLod.Update(view, appContext.frustum);
    terrainLod.Draw(appContext.texturing);
}

void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    appContext.camera.ApplyView();
    // The planes come from the modelview matrix that holds the camera's view and nothing else.
    appContext.frustum.Extract();
    glPushAttrib(GL_CURRENT_BIT);
    ApplyRenderFlags();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    DrawReferenceGrid();
    bool lod = appContext.renderer == TerrainRenderer::Lod && terrainLod.IsBuilt();
    if (lod) {
        DrawTerrainLod();
    } else {
        terrain.Draw(appContext.frustum, appContext.texturing);
    }
    if (appContext.showFrameRate) {
        if (lod) {
            appContext.font.Print(10, 30, "lod %g px %i triangles",
                                  static_cast<double>(appContext.pixelError),
                                  terrainLod.TriangleCount());
        }
        appContext.font.Print(10, 10, "FPS %i",
                              static_cast<int>(appContext.frameTimer.framesPerSecond));
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    PlatformSwapWindowBuffers(appContext.window);
}

// Enables are not in the pushed attributes and so carry over between frames; the overlay
// enables lighting whatever the flag says, and this puts it back before anything is drawn.
void ApplyRenderFlags() {
    if (appContext.lighting) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    if (appContext.texturing) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}
