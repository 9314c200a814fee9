/*
 * Carries out the keys and wheel steps that act once, by changing the application record that the
 * frame then reads. Some keys just flip or set a flag; others change the renderer, the speed, the
 * camera or the vertical scale through the functions below. Start-up and the renderer key share
 * one way of building a renderer, which warns on failure, and a tiled scene keeps both of them to
 * the lod renderer.
 */
#include "app/run_time_keys.h"

#include "app/app_context.h"
#include "app/orbit_view.h"
#include "app/renderer_table.h"
#include "media/diagnostics.h"

#include <algorithm>

void HandleKeyPress(PressedKey key) {
    RunTimeView& view = appContext.runTimeView;
    switch (key) {
    case PressedKey::F1:
        view.keysShown = !view.keysShown;
        // Any press ends the hint, also one that hides the panel.
        view.hintArmed = false;
        return;
    case PressedKey::F3:
        view.positionShown = !view.positionShown;
        return;
    case PressedKey::F12:
        view.screenshotAsked = true;
        return;
    case PressedKey::F2:
        SwitchRenderer();
        return;
    case PressedKey::PageUp:
        ScaleSpeed(1);
        return;
    case PressedKey::PageDown:
        ScaleSpeed(-1);
        return;
    case PressedKey::Escape:
        appContext.mouseHold.Release(appContext.fullScreen);
        return;
    case PressedKey::Home:
        ReturnToStartView();
        return;
    case PressedKey::R:
        ChangeVerticalScale(1);
        return;
    case PressedKey::F:
        ChangeVerticalScale(-1);
        return;
    case PressedKey::O:
        SwitchOrbit();
        return;
    case PressedKey::None:
    case PressedKey::Count:
        return;
    }
}

void HandleWheel(int steps) {
    if (appContext.runTimeView.orbiting) {
        OrbitWheel(steps);
    } else {
        ScaleSpeed(steps);
    }
}

void SwitchRenderer() {
    if (appContext.renderers.tiled.IsOpen()) {
        WriteDiagnostic("a tiled scene is drawn by the lod renderer only; it stays.");
        return;
    }
    TerrainRenderer current = appContext.renderers.current;
    TerrainRenderer next = NextRenderer(current);
    // UseRenderer leaves the current renderer alone when it fails, so the loop ends at the latest
    // when the table comes round to it. With two renderers, one failure leads straight back and no
    // switch is noted.
    while (next != current && !UseRenderer(next)) {
        next = NextRenderer(next);
    }
    if (next != current) {
        appContext.renderers.rates.NoteSwitch(next);
    }
}

namespace {

// Builds the renderer's structures unless they are there; false, with a warning naming the
// renderer that stays, when they cannot be had.
bool BuildRenderer(TerrainRenderer renderer, TerrainRenderer stays) {
    const RendererEntry& entry = RendererEntryOf(renderer);
    // The build runs only when the structures are missing, so switching back to a built renderer
    // costs nothing here.
    if (entry.isBuilt() || entry.build()) {
        return true;
    }
    WriteDiagnostic("the %s renderer cannot be built (no terrain, or too little memory); the %s "
                    "renderer stays.",
                    RendererName(renderer), RendererName(stays));
    return false;
}

} // namespace

bool UseRenderer(TerrainRenderer renderer) {
    if (!BuildRenderer(renderer, appContext.renderers.current)) {
        return false;
    }
    appContext.renderers.current = renderer;
    return true;
}

void StartRenderer() {
    if (appContext.renderers.tiled.IsOpen()) {
        appContext.renderers.current = TerrainRenderer::Lod;
        return;
    }
    TerrainRenderer asked = appContext.settings.renderer;
    // Set before trying, so that the renderer asked for stays current when none can be built.
    appContext.renderers.current = asked;
    for (TerrainRenderer tried = asked;;) {
        TerrainRenderer next = NextRenderer(tried);
        if (BuildRenderer(tried, next)) {
            appContext.renderers.current = tried;
            return;
        }
        // Back at the first one tried: each row has had its turn.
        if (next == asked) {
            return;
        }
        tried = next;
    }
}

void ScaleSpeed(int doublings) {
    float speed = appContext.camera.speed;
    // Each step is tested before it is taken, so the speed stops at the last doubling within the
    // limit and is not clamped to it: were kMaxSpeed 100, a speed of 60 would stay 60. At most one
    // of the two loops runs, by the sign of `doublings`.
    for (; doublings > 0 && speed * 2.0f <= kMaxSpeed; --doublings) {
        speed *= 2.0f;
    }
    for (; doublings < 0 && speed * 0.5f >= kMinSpeed; ++doublings) {
        speed *= 0.5f;
    }
    appContext.camera.speed = speed;
}

void ReturnToStartView() {
    appContext.verticalScale = VerticalScale{};
    PlaceAtStartView(appContext.camera, appContext.startView);
    pitchAccumulator = 0.0f;
    if (appContext.runTimeView.orbiting) {
        // Comes after the camera is placed, since the point to orbit is to be found from the start
        // view.
        CentreOnGround();
    }
}

// Scaling the eye's and the look-at's heights with the terrain's keeps the ground point at the
// centre of the picture there, and the camera as high above the ground as the map's heights
// grow.
void ChangeVerticalScale(int steps) {
    // The ratio is between the new factor and the old, not the factor itself: a step from 2 to 3
    // gives 1.5, and an eye at 200 rises to 300.
    float ratio = appContext.verticalScale.Step(steps);
    Camera& camera = appContext.camera;
    camera.position.y *= ratio;
    camera.view.y *= ratio;
}
