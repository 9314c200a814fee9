#include "app/tiled_scene.h"

// The Windows build has no libtiff yet, so it reads no tiled scene's files: the scene is
// refused with that reason, as any unreadable heightmap is.
bool OpenTiledScene(const SceneDescription&, std::size_t, TiledSceneDrawing* drawing,
                    std::string* why) {
    *drawing = TiledSceneDrawing{};
    *why = "is a tiled scene's heights file, which this build of the viewer cannot read (it has "
           "no TIFF reader)";
    return false;
}

void StopTiledScene(TiledSceneDrawing* drawing) {
    *drawing = TiledSceneDrawing{};
}
