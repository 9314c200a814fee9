#include "app/tiled_scene.h"

#include "app/scene_file.h"
#include "platform/cores.h"
#include "terrain/heightmap_format.h"
#include "terrain/tile_store.h"
#include "terrain/tiled_lod.h"

#include <cstdio>
#include <new>

namespace {

struct TiledScene {
    TileStore* store = nullptr;
    TiledLod lod;
};

TiledScene* SceneOf(void* state) {
    return static_cast<TiledScene*>(state);
}

void UpdateScene(void* state, const LodView& view, const Frustum& frustum) {
    SceneOf(state)->lod.Update(view, frustum);
}

void DrawScene(void* state, bool texturing) {
    SceneOf(state)->lod.Draw(texturing);
}

void SceneStatusLine(void* state, float pixelError, char* text, std::size_t size) {
    const TiledLod& lod = SceneOf(state)->lod;
    std::snprintf(text, size, "lod %g px %i triangles %i tiles", static_cast<double>(pixelError),
                  lod.TriangleCount(), lod.TilesDrawn());
}

bool SceneHeightAt(const void* state, float x, float z, float* height) {
    return static_cast<const TiledScene*>(state)->lod.HeightAt(x, z, height);
}

void StopScene(void* state) {
    TiledScene* scene = SceneOf(state);
    StopTileStore(scene->store);
    delete scene;
}

} // namespace

bool OpenTiledScene(const SceneDescription& scene, std::size_t budgetBytes,
                    TiledSceneDrawing* drawing, std::string* why) {
    *drawing = TiledSceneDrawing{};
    TileSource source;
    const char* colours =
        IsTiledHeightmapName(scene.textureFile) ? scene.textureFile.c_str() : nullptr;
    if (!OpenTiffTileSource(scene.heightmapFile.c_str(), colours, &source, why)) {
        return false;
    }
    PyramidShape shape = source.shape;
    if (shape.width != scene.width || shape.height != scene.height) {
        *why = "holds " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
               " samples where the scene says " + std::to_string(scene.width) + " x " +
               std::to_string(scene.height);
        CloseTileSource(&source);
        return false;
    }
    auto* opened = new (std::nothrow) TiledScene;
    if (opened == nullptr) {
        CloseTileSource(&source);
        *why = "finds no memory for its tiles";
        return false;
    }
    TiledMemoryShare share = ShareTiledMemory(budgetBytes, shape.tileSize);
    opened->lod.marksNodata = scene.settings.nodata.has_value();
    opened->store = StartTileStore(
        source,
        TileStoreOptions{share.storeBytes, TileLoaderThreadsFor(PlatformCountAvailableCores())});
    if (!opened->lod.Start(opened->store, shape, share.uploadedTiles)) {
        StopTileStore(opened->store);
        delete opened;
        *why = "finds no memory for its tiles";
        return false;
    }
    *drawing = TiledSceneDrawing{opened,          UpdateScene,   DrawScene,
                                 SceneStatusLine, SceneHeightAt, StopScene};
    return true;
}

void StopTiledScene(TiledSceneDrawing* drawing) {
    if (drawing->IsOpen()) {
        drawing->stop(drawing->state);
    }
    *drawing = TiledSceneDrawing{};
}
