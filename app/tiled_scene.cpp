/*
 * Opens a tiled scene from disk or from web servers and hands it out as a state pointer with
 * functions over it. The files become a tile source, the source goes to a store with loader
 * threads, and the tiled renderer draws from that store. Ownership moves along the same path, so
 * what a failure must release depends on how far the opening came. Messages in `why` mostly start
 * with a verb, to follow the heightmap's name.
 */
#include "app/tiled_scene.h"

#include "app/remote_scene.h"
#include "app/scene_address.h"
#include "app/scene_file.h"
#include "media/escaped_text.h"
#include "platform/cores.h"
#include "terrain/heightmap_format.h"
#include "terrain/tile_store.h"
#include "terrain/tiled_lod.h"

#include <cstdio>
#include <new>
#include <thread>

namespace {

// The object behind the drawing's `state`. The store is a plain pointer that the destructor does
// not stop, so StopTileStore has to be called before the delete.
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

// Opens the web file of a tiled scene's heights or colours into `file`; false with `why`, which
// names the colours file (the heights are the heightmap that the message names).
bool OpenRemoteTileFile(const std::string& url, const char* role, RemoteTileFile* file,
                        std::string* why) {
    // Set before the opening, since the failure message below quotes it.
    file->name = WebAddressShown(url);
    if (OpenRunWebFile(url, &file->reader, why)) {
        return true;
    }
    if (role != nullptr) {
        *why = std::string("the ") + role + " \"" + EscapedText(file->name) +
               "\" cannot be opened: " + *why;
    }
    return false;
}

} // namespace

bool OpenTiledSceneSource(const std::string& heights, const char* colours, TileSource* source,
                          RangeReader* readers, std::string* why) {
    bool remote = IsWebAddress(heights.c_str());
    // One opener serves both files, so a heights file on disk with colours on a web server is
    // refused before anything is opened.
    if (colours != nullptr && IsWebAddress(colours) != remote) {
        *why = std::string("is ") + (remote ? "on a web server" : "on this computer") +
               " where its colours file \"" + EscapedText(ShownScenePath(colours)) + "\" is " +
               (remote ? "on this computer" : "on a web server") +
               "; a tiled scene's two files are read from one place";
        return false;
    }
    // Scenes on disk return here, without starting the run's web files.
    if (!remote) {
        return OpenTiffTileSource(heights.c_str(), colours, source, why);
    }
    // Each open waits a round trip for its file's head (a conditional one when the cache holds
    // it): the colours file opens on a thread of its own meanwhile, so that the scene waits for
    // one round trip, not two.
    if (!StartRunWebFiles(why)) {
        return false;
    }
    RemoteTileFile heightsFile, coloursFile;
    // Starts true so that a scene without colours passes the check after the join.
    bool coloursOpened = true;
    // The thread writes its reason here and not into `why`, which the heights' opening may be
    // writing at the same time.
    std::string coloursWhy;
    std::thread coloursOpening;
    if (colours != nullptr) {
        coloursOpening = std::thread([&] {
            coloursOpened = OpenRemoteTileFile(colours, "colours file", &coloursFile, &coloursWhy);
        });
    }
    bool heightsOpened = OpenRemoteTileFile(heights, nullptr, &heightsFile, why);
    // The thread writes to locals of this function, so it must end before they are read or go out
    // of scope; destroying a thread that is still joinable would also end the program.
    if (coloursOpening.joinable()) {
        coloursOpening.join();
    }
    if (!heightsOpened || !coloursOpened) {
        // When both fail, the heights' reason stands, already in `why`.
        if (heightsOpened) {
            *why = coloursWhy;
        }
        // Either file may have opened while the other failed, so both readers are closed; `source`
        // has not been touched yet.
        CloseRangeReader(&heightsFile.reader);
        CloseRangeReader(&coloursFile.reader);
        return false;
    }
    // `readers` must have room for two: the heights' first, then the colours', which is a default
    // one for a scene without colours.
    if (readers != nullptr) {
        readers[0] = heightsFile.reader;
        readers[1] = coloursFile.reader;
    }
    return OpenRemoteTileSource(heightsFile, coloursFile, source, why);
}

bool OpenTiledScene(const SceneDescription& scene, std::size_t budgetBytes,
                    TiledSceneDrawing* drawing, std::string* why) {
    *drawing = TiledSceneDrawing{};
    TileSource source;
    // A texture that is not a tiled file is not opened here; the scene then counts as one without
    // colours.
    const char* colours =
        IsTiledHeightmapName(scene.textureFile) ? scene.textureFile.c_str() : nullptr;
    if (!OpenTiledSceneSource(scene.heightmapFile, colours, &source, nullptr, why)) {
        return false;
    }
    PyramidShape shape = source.shape;
    // Checked before the store exists, so the source is still closed by hand, as it is when the
    // allocation below fails.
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
    // Set before Start; a scene whose nodata value is 0 still marks nodata, as only its presence
    // counts.
    opened->lod.marksNodata = scene.settings.nodata.has_value();
    // The number of cores sets the loaders for files on disk only; web files get a fixed number.
    int loaders = IsWebAddress(scene.heightmapFile.c_str())
                      ? kRemoteTileLoaderThreads
                      : TileLoaderThreadsFor(PlatformCountAvailableCores());
    opened->store = StartTileStore(source, TileStoreOptions{share.storeBytes, loaders});
    // The store has the source by now, so a failure stops the store and does not close the source
    // itself.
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

// Emptying the drawing afterwards makes a second call do nothing.
void StopTiledScene(TiledSceneDrawing* drawing) {
    if (drawing->IsOpen()) {
        drawing->stop(drawing->state);
    }
    *drawing = TiledSceneDrawing{};
}
