#include "app/frame.h"

#include "app/app_context.h"
#include "app/key_overlays.h"
#include "app/reference_grid.h"
#include "app/rendering_context.h"
#include "app/screenshot.h"
#include "app/sky.h"
#include "platform/clock.h"
#include "platform/gl.h"
#include "platform/gl_context.h"

// The bands behind the frame-rate overlay's lines are this many glyphs long: the longest frame
// rate a machine shows, and the lod line.
constexpr int kFrameRateCharacters = 12;
constexpr int kLodLineCharacters = 30;

// The lod renderer for this frame's eye, window height and frustum.
void DrawTerrainLod() {
    LodView view{appContext.camera.position, appContext.clientRect.right,
                 appContext.clientRect.bottom, appContext.settings.fieldOfView,
                 appContext.settings.pixelError};
    terrainLod.Update(view, appContext.frustum);
    terrainLod.Draw(appContext.texturing);
}

// What the run-time keys asked for, after the designed overlay: the position line, then the
// screenshot, which so leaves out the keys panel and hint drawn after it.
void DrawRunTimeOverlays() {
    RunTimeView& asked = appContext.runTimeView;
    if (asked.positionShown) {
        DrawPositionLine(appContext.font, appContext.camera, terrain, appContext.settings.sky);
    }
    if (asked.screenshotAsked) {
        asked.screenshotAsked = false;
        TakeScreenshot(appContext.settings.screenshotFolder, appContext.clientRect.right,
                       appContext.clientRect.bottom);
    }
    if (asked.keysShown) {
        DrawKeysPanel(appContext.font);
    } else if (asked.hintArmed) {
        DrawKeysHint(appContext.font, &asked, PlatformReadMillisecondClock());
    }
}

// Over the sky the frame-rate overlay and the lod line sit on dark bands: the additive text
// would hardly show on the light horizon.
void DrawFrameRateBands(bool lod) {
    DrawTextBand(10, 10, kFrameRateCharacters);
    if (lod) {
        DrawTextBand(10, 30, kLodLineCharacters);
    }
}

void DrawFrame() {
    if (appContext.settings.sky) {
        ClearToSky();
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glLoadIdentity();
    appContext.camera.ApplyView();
    // The planes come from the modelview matrix that holds the camera's view and nothing else.
    appContext.frustum.Extract();
    glPushAttrib(GL_CURRENT_BIT);
    ApplyRenderFlags();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (appContext.settings.sky) {
        DrawSky(appContext.camera.position, appContext.viewDepth);
        BeginFog(appContext.viewDepth);
    }
    DrawReferenceGrid();
    bool lod = appContext.settings.renderer == TerrainRenderer::Lod && terrainLod.IsBuilt();
    if (lod) {
        DrawTerrainLod();
    } else {
        terrain.Draw(appContext.frustum, appContext.texturing);
    }
    if (appContext.settings.sky) {
        EndFog();
    }
    if (appContext.showFrameRate) {
        if (appContext.settings.sky) {
            DrawFrameRateBands(lod);
        }
        if (lod) {
            appContext.font.Print(10, 30, "lod %g px %i triangles",
                                  static_cast<double>(appContext.settings.pixelError),
                                  terrainLod.TriangleCount());
        }
        appContext.font.Print(10, 10, "FPS %i",
                              static_cast<int>(appContext.frameTimer.framesPerSecond));
    }
    DrawRunTimeOverlays();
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
