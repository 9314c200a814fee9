#include "app/run_time_keys.h"

#include "app/app_context.h"
#include "app/mouse_hold.h"
#include "media/diagnostics.h"

#include <algorithm>

void HandleKeyPress(PressedKey key) {
    RunTimeView& view = appContext.runTimeView;
    switch (key) {
    case PressedKey::F1:
        view.keysShown = !view.keysShown;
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
        mouseHold.Release(appContext.fullScreen);
        return;
    case PressedKey::Home:
        ReturnToStartView();
        return;
    case PressedKey::None:
        return;
    }
}

void HandleWheel(int steps) {
    ScaleSpeed(steps);
}

void SwitchRenderer() {
    UseRenderer(appContext.settings.renderer == TerrainRenderer::Lod ? TerrainRenderer::Designed
                                                                     : TerrainRenderer::Lod);
}

bool UseRenderer(TerrainRenderer renderer) {
    if (renderer == TerrainRenderer::Lod && !terrainLod.IsBuilt() && !terrainLod.Build(terrain)) {
        WriteDiagnostic("the lod renderer cannot be built (no terrain, or too little memory); the "
                        "designed renderer stays.");
        appContext.settings.renderer = TerrainRenderer::Designed;
        return false;
    }
    appContext.settings.renderer = renderer;
    return true;
}

void ScaleSpeed(int doublings) {
    float speed = appContext.camera.speed;
    for (; doublings > 0 && speed * 2.0f <= kMaxSpeed; --doublings) {
        speed *= 2.0f;
    }
    for (; doublings < 0 && speed * 0.5f >= kMinSpeed; ++doublings) {
        speed *= 0.5f;
    }
    appContext.camera.speed = speed;
}

void ReturnToStartView() {
    PlaceAtStartView(appContext.camera, appContext.startView);
    pitchAccumulator = 0.0f;
}
