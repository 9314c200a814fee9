#include "app/renderer_table.h"

#include "app/app_context.h"

#include <cstdio>

namespace {

bool IsDesignedBuilt() {
    return terrain.HasOctreeDrawing();
}

bool BuildDesigned() {
    return terrain.BuildOctreeDrawing();
}

// The octree's boxes are in the terrain's own heights, which the vertical exaggeration
// stretches as drawn.
void DrawDesigned() {
    float verticalScale = appContext.verticalScale.Factor();
    if (verticalScale == 1.0f) {
        terrain.Draw(appContext.frustum, appContext.texturing);
    } else {
        terrain.Draw(appContext.frustum.InStretchedHeights(verticalScale), appContext.texturing);
    }
}

// In a tiled scene the lod renderer's row draws its tiles (app/tiled_scene.h), started with
// the scene.
const TiledSceneDrawing& Tiled() {
    return appContext.renderers.tiled;
}

bool IsLodBuilt() {
    return Tiled().IsOpen() || appContext.renderers.lod.IsBuilt();
}

bool BuildLod() {
    // The designed renderer cannot leave triangles out: it draws nodata grey either way.
    appContext.renderers.lod.hidesNodata = appContext.settings.nodataLook == NodataLook::Hide;
    return appContext.renderers.lod.Build(terrain);
}

void UpdateLod() {
    LodView view{appContext.camera.position,     appContext.clientRect.right,
                 appContext.clientRect.bottom,   appContext.settings.fieldOfView,
                 appContext.settings.pixelError, appContext.verticalScale.Factor()};
    if (Tiled().IsOpen()) {
        Tiled().update(Tiled().state, view, appContext.frustum);
        return;
    }
    appContext.renderers.lod.Update(view, appContext.frustum);
}

void DrawLod() {
    if (Tiled().IsOpen()) {
        Tiled().draw(Tiled().state, appContext.texturing);
        return;
    }
    appContext.renderers.lod.Draw(appContext.texturing);
}

void LodStatusLine(char* text, std::size_t size) {
    if (Tiled().IsOpen()) {
        Tiled().statusLine(Tiled().state, appContext.settings.pixelError, text, size);
        return;
    }
    std::snprintf(text, size, "lod %g px %i triangles",
                  static_cast<double>(appContext.settings.pixelError),
                  appContext.renderers.lod.TriangleCount());
}

} // namespace

constexpr RendererEntry kRenderers[] = {
    {TerrainRenderer::Designed, true, IsDesignedBuilt, BuildDesigned, nullptr, DrawDesigned,
     nullptr},
    {TerrainRenderer::Lod, false, IsLodBuilt, BuildLod, UpdateLod, DrawLod, LodStatusLine},
};

const int kRendererCount = sizeof kRenderers / sizeof kRenderers[0];

// Each renderer the files name has its row, at its own place.
constexpr bool RowsInPlace() {
    if (kRendererCount != kRendererNameCount) {
        return false;
    }
    // RendererEntryOf and NextRenderer index by the enum's value, so a row out of place would
    // silently run another renderer's functions.
    for (int row = 0; row < kRendererNameCount; ++row) {
        if (static_cast<int>(kRenderers[row].renderer) != row) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInPlace(), "one row for each renderer name, in the names' order");

const RendererEntry& RendererEntryOf(TerrainRenderer renderer) {
    return kRenderers[static_cast<int>(renderer)];
}

TerrainRenderer NextRenderer(TerrainRenderer renderer) {
    // The remainder wraps round: with two rows, the last gives (1 + 1) % 2 = 0, the first.
    return kRenderers[(static_cast<int>(renderer) + 1) % kRendererCount].renderer;
}
