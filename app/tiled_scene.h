#pragma once

#include <cstddef>
#include <string>

struct Frustum;
struct RangeReader;
struct TileSource;
struct LodView;
struct SceneDescription;

// A tiled scene (a scene whose heightmap item names a ".tif" heights file, with its colours
// file as the texture item) drawn by the lod renderer's row in place of the single map: its
// store of tiles and the tiled renderer (terrain/tiled_lod.h), behind function pointers over
// the open scene, so that the renderer table and the terrain's heights reach it without its
// parts' headers. Empty (no state) for a designed scene.
struct TiledSceneDrawing {
    void* state = nullptr;
    void (*update)(void* state, const LodView& view, const Frustum& frustum) = nullptr;
    void (*draw)(void* state, bool texturing) = nullptr;
    void (*statusLine)(void* state, float pixelError, char* text, std::size_t size) = nullptr;
    bool (*heightAt)(const void* state, float x, float z, float* height) = nullptr;
    // Stops the store's threads and frees everything; the drawing is then empty.
    void (*stop)(void* state) = nullptr;

    bool IsOpen() const { return state != nullptr; }
};

// Opens a tiled scene's heights file and its colours file (`colours` null for a scene without
// colours) into `source`: both on disk, or both on web servers (their heads fetched at once).
// For web files `readers`, unless null, gets copies of the two readers, which the source owns,
// so that the caller can ask what they have fetched. False with `why`, in a user's words.
bool OpenTiledSceneSource(const std::string& heights, const char* colours, TileSource* source,
                          RangeReader* readers, std::string* why);

// Opens the scene's heights and colours files and starts the store (its coarsest level read
// before this returns, so that the first picture shows the whole terrain) and the renderer,
// sharing `budgetBytes` between them (ShareTiledMemory, terrain/tiled_lod.h).
// False, with `drawing` empty and `why` in a user's words, when a file cannot be read or is not
// a tiled scene's, or when its size is not the scene's width and height.
bool OpenTiledScene(const SceneDescription& scene, std::size_t budgetBytes,
                    TiledSceneDrawing* drawing, std::string* why);

// Stops an open scene's drawing; nothing for an empty one.
void StopTiledScene(TiledSceneDrawing* drawing);
