#include "app/frame.h"

#include "app/app_context.h"
#include "app/key_overlays.h"
#include "app/map_marks.h"
#include "app/reference_grid.h"
#include "app/renderer_table.h"
#include "app/rendering_context.h"
#include "app/screenshot.h"
#include "app/sky.h"
#include "media/escaped_text.h"
#include "media/overlay.h"
#include "platform/clock.h"
#include "platform/end_request.h"
#include "platform/gl.h"
#include "platform/gl_context.h"

#include <cstddef>
#include <cstring>
#include <filesystem>

// The bands behind the frame-rate overlay's lines are this many glyphs long: the longest frame
// rate a machine shows, and a renderer's status line.
constexpr int kFrameRateCharacters = 12;
constexpr int kStatusLineCharacters = 30;
constexpr std::size_t kStatusLineCapacity = 64;

namespace {

// The renderer the frame draws with: the chosen one once it is built, else the first row's, the
// designed renderer, which draws nothing until it is built too.
const RendererEntry& FrameRenderer() {
    const RendererEntry& chosen = RendererEntryOf(appContext.renderers.current);
    return chosen.isBuilt() ? chosen : kRenderers[0];
}

} // namespace

namespace {

// Above the frame rate and the renderer's status line, on a dark band: a slow renderer's
// picture is mostly terrain, over which the additive text alone would hardly show.
void DrawSlowRendererWarning() {
    char line[64];
    if (!appContext.renderers.rates.WarningLine(PlatformReadMillisecondClock(), line,
                                                sizeof line)) {
        return;
    }
    DrawTextBand(10, 50, static_cast<int>(std::strlen(line)));
    appContext.font.Print(10, 50, "%s", line);
}

} // namespace

// What the run-time keys asked for, after the designed overlay: the scale bar and north arrow
// where the scene asks for them, the position line, then the screenshot, which so leaves out
// the notice that it was saved, the keys panel and the hint, all drawn after it.
void DrawRunTimeOverlays() {
    RunTimeView& asked = appContext.runTimeView;
    const RealWorldFrame& frame = appContext.settings.frame;
    if (appContext.settings.scaleBar && frame.Any()) {
        DrawMapMarks(appContext.font, appContext.camera, terrain, appContext.verticalScale.Factor(),
                     frame, appContext.settings.fieldOfView,
                     static_cast<float>(appContext.viewDepth));
    }
    if (asked.positionShown) {
        int below = DrawPositionLine(appContext.font, appContext.camera, terrain,
                                     appContext.verticalScale.Factor(), appContext.settings.sky);
        DrawFrameLines(appContext.font, appContext.camera, terrain,
                       appContext.verticalScale.Factor(), appContext.settings.frame, below,
                       appContext.settings.sky);
    }
    if (asked.screenshotAsked) {
        asked.screenshotAsked = false;
        std::string saved =
            TakeScreenshot(appContext.settings.screenshotFolder, appContext.clientRect.right,
                           appContext.clientRect.bottom);
        if (!saved.empty()) {
            asked.savedName = saved;
            asked.savedAt = PlatformReadMillisecondClock();
        }
    }
    if (appContext.renderers.rates.warned) {
        DrawSlowRendererWarning();
    }
    if (!asked.savedName.empty()) {
        DrawSavedNotice(appContext.font, &asked, PlatformReadMillisecondClock(),
                        appContext.settings.sky);
    }
    if (asked.keysShown) {
        DrawKeysPanel(appContext.font);
    } else if (asked.hintArmed) {
        DrawKeysHint(appContext.font, &asked, PlatformReadMillisecondClock());
    }
}

void DrawLoadingFrame(const std::string& heightmapFile) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::string name = std::filesystem::path(heightmapFile).filename().string();
    appContext.font.Print(10, kOverlayHeight / 2, "Loading %s...", EscapedText(name).c_str());
    PlatformSwapWindowBuffers(appContext.window);
}

// Over the sky the frame-rate overlay and the status line sit on dark bands: the additive text
// would hardly show on the light horizon.
void DrawFrameRateBands(bool statusShown) {
    DrawTextBand(10, 10, kFrameRateCharacters);
    if (statusShown) {
        DrawTextBand(10, 30, kStatusLineCharacters);
    }
}

namespace {

// The frame rate and the renderer's status line, then what the run-time keys asked for.
void DrawOverlays(const RendererEntry& renderer) {
    if (appContext.showFrameRate) {
        // Drawing the status line's glyphs costs more than the lod renderer saves at a view of
        // few triangles, so it is shown only while F3 asks where the camera is and what draws.
        bool statusShown = renderer.statusLine != nullptr && appContext.runTimeView.positionShown;
        if (appContext.settings.sky) {
            DrawFrameRateBands(statusShown);
        }
        if (statusShown) {
            char status[kStatusLineCapacity];
            renderer.statusLine(status, sizeof status);
            appContext.font.Print(10, 30, "%s", status);
        }
        appContext.font.Print(10, 10, "FPS %i",
                              static_cast<int>(appContext.frameTimer.framesPerSecond));
    }
    DrawRunTimeOverlays();
}

} // namespace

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
    if (appContext.settings.grid) {
        DrawReferenceGrid();
    }
    const RendererEntry& renderer = FrameRenderer();
    // The vertical exaggeration stretches the terrain alone, and only while it is not 1, so
    // that a frame at 1 makes the designed calls.
    float verticalScale = appContext.verticalScale.Factor();
    bool stretched = verticalScale != 1.0f;
    if (stretched) {
        glPushMatrix();
        glScalef(1.0f, verticalScale, 1.0f);
    }
    // A renderer that chooses its triangles first draws them only when the user has not asked
    // the program to end meanwhile; the designed one looks between its leaves.
    if (renderer.update != nullptr) {
        renderer.update();
    }
    if (renderer.update == nullptr || !PlatformIsEndAsked()) {
        renderer.draw();
    }
    if (stretched) {
        glPopMatrix();
    }
    if (appContext.settings.sky) {
        EndFog();
    }
    // A frame in which the user asked the program to end shows nothing of itself: the overlays
    // and the swap would only make the program end later.
    bool ending = PlatformIsEndAsked();
    if (!ending) {
        DrawOverlays(renderer);
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (!ending) {
        PlatformSwapWindowBuffers(appContext.window);
    }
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
