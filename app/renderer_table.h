#pragma once

#include "app/settings.h"

#include <cstddef>

// The terrain renderers, one row each, in the order F2 goes through them: what the frame, the
// renderer key and start-up do with each. A renderer's name, as the files spell it, is
// RendererName of its row's `renderer` (app/settings.h, which the tools that write scene files
// share without OpenGL). Each works on the global terrain and application record.
struct RendererEntry {
    TerrainRenderer renderer;
    // Whether it draws from the terrain's patch mesh. Starting with it, the mesh is built as
    // the heightmap loads, so that a map whose mesh cannot be had is refused as the heightmap's
    // problem; starting with another, the terrain keeps the samples instead.
    bool drawsFromMesh;
    // Whether its structures over the terrain's mesh are there to draw from.
    bool (*isBuilt)();
    // Builds them where they are missing; false, leaving the renderer unbuilt, when they cannot
    // be had (no terrain, or too little memory).
    bool (*build)();
    // Chooses this frame's triangles for the camera, window and frustum; null for a renderer
    // that chooses none.
    void (*update)();
    // Draws the terrain in the terrain's draw state (terrain/terrain_draw_state.h).
    void (*draw)();
    // Writes the line shown above the frame rate into `text` of `size` characters; null for a
    // renderer that shows none.
    void (*statusLine)(char* text, std::size_t size);
};

extern const RendererEntry kRenderers[];
extern const int kRendererCount;

// The row of `renderer`.
const RendererEntry& RendererEntryOf(TerrainRenderer renderer);

// The renderer after `renderer` in the table, the first after the last.
TerrainRenderer NextRenderer(TerrainRenderer renderer);
