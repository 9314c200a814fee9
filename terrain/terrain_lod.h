#pragma once

#include "view/vector3.h"

#include <cstdint>
#include <vector>

struct Frustum;
struct Terrain;

// The view the level of detail is chosen for.
struct LodView {
    Vector3 eye;
    int viewportWidth;
    int viewportHeight;
    // The projection's vertical field of view, in degrees.
    float fieldOfViewY;
    // The largest screen-space error in pixels; 0 draws every mesh triangle.
    float pixelError;
};

// Levels of a block: level 0 is the mesh's own patches; level k >= 1 is a grid of cells
// 2^(k-1) patches wide over the patch corners, two triangles a cell.
constexpr int kLodLevels = 5;
// A block is at most this many patches along each side: one cell at the coarsest level.
constexpr int kLodBlockPatches = 1 << (kLodLevels - 2);

// A square of patches drawn at one level.
struct LodBlock {
    int firstRow;    // patch row of its first patch
    int firstColumn; // patch column of its first patch
    int rows;
    int columns;
    Vector3 boxMin;
    Vector3 boxMax;
    // The largest vertical distance at any mesh sample of the block between the surface of
    // that level and the mesh; 0 for level 0.
    float errors[kLodLevels];
    // Chosen for the current view by TerrainLod::Update.
    int level;
    bool visible;
};

// The level-of-detail renderer over a terrain's mesh: the mesh is cut into blocks of up to
// kLodBlockPatches x kLodBlockPatches patches, each drawn at the coarsest level whose error
// seen from the eye stays within the pixel error. It draws the mesh's own vertices and texture
// coordinates through client arrays with one index list a frame, each block once; where two
// neighbouring blocks are at different levels, both hang a skirt down from their common edge
// so that no gap opens between them.
//
// Build once; then each frame Update for the view and Draw. Update and Draw allocate nothing.
struct TerrainLod {
    // Not owned; its mesh must not change after Build.
    const Terrain* terrain = nullptr;
    int blocksAcross = 0;
    int blocksDown = 0;
    std::vector<LodBlock> blocks;
    // Room for every mesh triangle; the first indexCount are this frame's.
    std::vector<std::uint32_t> indices;
    int indexCount = 0;
    int skirtTriangles = 0;

    // Cuts the terrain's mesh into blocks and measures each block's error at every level.
    // False, leaving the renderer empty, when the terrain has no mesh or the index list cannot
    // be had.
    bool Build(const Terrain& terrain);
    bool IsBuilt() const { return terrain != nullptr; }
    // Culls the blocks against the frustum, picks each block's level for the view and fills
    // the index list.
    void Update(const LodView& view, const Frustum& frustum);
    // Draws this frame's triangles and skirts with the same state handling as Terrain::Draw:
    // textured when the terrain is, else pure green; GL_TEXTURE_2D is left disabled when
    // `texturing` is off.
    void Draw(bool texturing) const;
    // Triangles this frame, skirts included.
    int TriangleCount() const { return indexCount / 3 + skirtTriangles; }
};
