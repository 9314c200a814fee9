#pragma once

#include "terrain/terrain_lod.h"
#include "terrain/tile_source.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

struct Frustum;
struct TileStore;

// The time a frame spends uploading tiles to OpenGL, beyond the coarsest level's: each is a
// grid of 257 x 257 vertices measured block by block and a 256 x 256 texture, about 3 ms on
// llvmpipe, so that a frame that finds many tiles arrived stays short and the rest follow in
// the next frames. The budget is a share of the frame before (the time from its Update to
// this one), so that the tiles keep up with a slow frame's view as they would with a fast
// one's, at least kTileUploadMilliseconds and at most kTileUploadMostMilliseconds (a frame
// after a pause); a frame uploads one tile at least.
constexpr double kTileUploadMilliseconds = 3.0;
constexpr double kTileUploadShareOfFrame = 0.25;
constexpr double kTileUploadMostMilliseconds = 25.0;

// The memory one uploaded tile takes, with tiles of `tileSize` samples a side: its grid's
// vertices twice (the renderer's copy, which the heights and the next tiles' edges are read from,
// and the buffer object's, which llvmpipe keeps in memory too) and its texture (four bytes a
// texel in the driver).
std::size_t UploadedTileBytes(int tileSize);

// How a tiled scene's memory budget (the memory-budget setting) is shared: half of it for the
// tiles uploaded to OpenGL, the rest for the store's tiles read from disk.
struct TiledMemoryShare {
    std::size_t storeBytes;
    int uploadedTiles;
};
TiledMemoryShare ShareTiledMemory(std::size_t budgetBytes, int tileSize);

// The tiled scene's renderer: a pyramid of tiles (terrain/tile_source.h) read by a tile store
// (terrain/tile_store.h), drawn with level of detail chosen tile by tile. Each tile is a
// regular grid of its own samples at its own level, the same for every tile, so that every
// tile shares one index list and one list of texture coordinates and an upload is a copy of
// its heights; the lod renderer's triangulation (terrain_lod.h) is built over a whole map and
// does not split into tiles that come and go.
//
// Each frame the tiles are walked from the coarsest level down. Each block of a tile in view
// may be off the finest surface by the vertical error that moves none of its points by more
// than the pixel error on the screen, measured as the lod walk measures it (screen_reach.h:
// for the view's directions, at the block's nearest depth, the heights as drawn under the
// vertical scale). A tile at level k > 0 is refined into its children when some block in view
// is too coarse at its level even drawn at its every sample, and every child is uploaded;
// otherwise it is drawn itself, each block at the largest stride whose error, with its level's,
// keeps within what the block may have (below). A child not uploaded yet is asked for from the
// store, the nearest and coarsest first (priority: projected error over depth), and uploaded
// once the store has it, within the frame's upload budget (above). So a tile's parent stands in for
// it until it arrives, and for good when it cannot be read (TileFailed): never a hole.
//
// Placement: sample i of level k lies at x = i 2^k + (2^k - 1) / 2 (its overview sample
// averages the 2^k finest samples from i 2^k), except that the samples on a tile's first
// column and on the level's last lie on the tile's own edge, x = c 256 2^k, and on the map's
// last sample, so that the edges of tiles of every level fall on the same lines. A tile's
// grid also takes the first column and row of its neighbours beyond (from the neighbour,
// else from its parent), and where tiles of different levels meet, the heights along the
// shared edge may differ by the coarser tile's error: every inner edge hangs a skirt, a
// vertical strip down below the lowest height, which closes such a gap (it lies under the
// ground wherever the eye is above it). The map's outer edges have none, as the single map
// has none.
//
// Start once with the store; then each frame Update and Draw. Update and Draw allocate
// nothing.
struct TiledLod {
    // Not owned.
    TileStore* store = nullptr;
    PyramidShape shape;
    double uploadMilliseconds = kTileUploadMilliseconds;
    double uploadShareOfFrame = kTileUploadShareOfFrame;
    // False draws from client arrays even where buffer objects are offered.
    bool allowBufferObjects = true;
    // The scene marks nodata (its `nodata` setting): kNodataSample lies flat at height 0, the
    // lowest of the samples' range and an imported scene's lowest valid height, and the colours
    // show it grey; both looks draw it so, as the designed renderer does. Otherwise 65535 is an
    // ordinary height. Set before Start.
    bool marksNodata = false;

    // A box around a tile or a block, its heights as drawn.
    struct Box {
        float minX, maxX, lowest, highest, minZ, maxZ;
    };

    // One uploaded tile.
    struct Mesh {
        TileKey key;
        bool inUse = false;
        bool textured = false;
        // The grid's vertices along x and z (its own samples and the neighbours' first).
        int across = 0;
        int down = 0;
        float lowest = 0.0f, highest = 0.0f;
        float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
        std::uint64_t lastFrame = 0;
        unsigned vertexBuffer = 0;
        unsigned texture = 0;
        // Which of the four sides (first row, last row, first column, last column) hang a
        // skirt.
        bool skirts[4] = {false, false, false, false};
    };
    std::unique_ptr<Mesh[]> meshes;
    int meshCount = 0;
    // Each mesh's vertex positions, verticesPerMesh x 3 floats from mesh m x that.
    std::unique_ptr<float[]> positions;
    // Shared by every mesh.
    std::unique_ptr<float[]> texCoords;
    // A tile's colours as uploaded, its nodata in grey.
    std::unique_ptr<std::uint8_t[]> texels;
    int verticesPerMesh = 0;
    // Each full tile is drawn in blocksAlong x blocksAlong blocks of blockCells cells a side,
    // each culled and drawn at its own stride (1, 2, 4, ... samples): the largest whose
    // distance from the level's samples, with the level's own distance from the finest
    // (blockLevelErrors), stays within the block's allowed error. A block line between blocks
    // of different strides, and the tile's own sides, hang skirts, so that blocks of different
    // strides meet without cracks as tiles do.
    static constexpr int kStrides = 6;
    int blocksAlong = 1;
    int blockCells = 0;
    // The strides a block is drawn at: up to the block's side.
    int strideCount = 1;
    struct IndexRun {
        std::size_t start = 0;
        std::size_t count = 0;
    };
    // Per block and stride: its cells and its four sides' skirts, in blockIndices.
    std::unique_ptr<IndexRun[]> blockLists;
    std::unique_ptr<std::uint32_t[]> blockIndices;
    // Per mesh and block: lowest and highest height; per stride the distance drawn.
    std::unique_ptr<float[]> blockBounds;
    std::unique_ptr<float[]> blockErrors;
    // Per mesh and block: its level's distance from the finest level there, estimated from its
    // samples (0 at the finest).
    std::unique_ptr<float[]> blockLevelErrors;
    // Per drawn mesh and block: 0 when out of view, else its stride's index + 1.
    std::unique_ptr<std::uint8_t[]> drawStrides;

    // This frame's meshes to draw.
    std::unique_ptr<int[]> drawList;
    int drawCount = 0;
    int triangleCount = 0;
    // Tiles uploaded so far.
    int uploads = 0;

    TiledLod() = default;
    ~TiledLod();
    TiledLod(const TiledLod&) = delete;
    TiledLod& operator=(const TiledLod&) = delete;

    // Takes the store's pyramid and makes room for `meshes` uploaded tiles (at least the
    // coarsest level's and a few more); false, leaving it unstarted, when the memory cannot be
    // had or the shape has no levels.
    bool Start(TileStore* tiles, PyramidShape pyramid, int meshes);
    bool IsStarted() const { return store != nullptr; }
    // Whether every tile of the coarsest level is uploaded or failed: what the first picture
    // needs.
    bool HasCoarsestLevel() const;
    // Chooses this frame's tiles for the view, asks the store for the tiles the view needs and
    // uploads those that arrived; the coarsest level's are uploaded as soon as they arrive,
    // whatever the budget. Needs the rendering context that draws.
    void Update(const LodView& view, const Frustum& frustum);
    // Draws this frame's tiles in the terrain's draw state (terrain_draw_state.h): textured
    // when the tiles have colours, else pure green.
    void Draw(bool texturing);
    // The height of the finest uploaded tile's surface at world (x, z); false off the map or
    // before the coarsest level is there.
    bool HeightAt(float x, float z, float* height) const;
    int TilesDrawn() const { return drawCount; }
    int TriangleCount() const { return triangleCount; }
    // Whether the last Draw went through buffer objects.
    bool DrewFromBufferObjects() const { return drewFromBuffers; }
    // The mesh holding `key`, or -1.
    int FindMesh(TileKey key) const;
    // Deletes the buffer objects and textures, in the context they were made in.
    void ReleaseGl();

private:
    struct Pending {
        TileKey key;
        float priority;
        int parent;
    };
    struct Walk;
    void Visit(int mesh, const Walk& walk);
    void AskForChildren(int mesh, float priority, bool* allUploaded);
    void UploadPending(double budget);
    double UploadBudget();
    int FreeMesh();
    bool Upload(TileKey key, const TileData& tile, int parent);
    float LevelSampleHeight(int level, int column, int row, int parent) const;
    float PlacedX(int level, int column) const;
    float PlacedZ(int level, int row) const;
    void UploadSharedBuffers();
    const std::uint8_t* NodataInGrey(const TileData& tile);
    void DrawMesh(const Mesh& mesh, int drawn, const float* base, bool fromBuffers);
    int LoweredRow(int line) const;
    int LoweredColumn(int line) const;
    void SkirtCell(int side, int line, int k, int stride, std::uint32_t* out) const;
    void MakeBlockLists();
    void MeasureBlocks(int mesh, int level);
    float DrawnError(int mesh, int block, int si) const;
    void MeasureParent(int mesh, int parent);
    Box MeshBox(const Mesh& mesh, float verticalScale) const;
    Box BlockBox(int mesh, int block, float verticalScale) const;
    bool ReachBlocks(int mesh, const Walk& walk, float* priority);
    void ChooseBlockStrides(int mesh, int drawn, const Walk& walk);
    bool BlockSideHangsSkirt(const Mesh& mesh, const std::uint8_t* strides, int bx, int by,
                             int side) const;

    // The uploaded tile's columns' x and rows' z, tileSize + 1 of each.
    std::unique_ptr<float[]> placedAlong;
    // The visited tile's blocks' allowed vertical errors (negative: out of view).
    std::unique_ptr<float[]> blockAllowed;
    std::unique_ptr<int[]> stack;
    int stackCount = 0;
    int stackCapacity = 0;
    std::unique_ptr<Pending[]> pending;
    int pendingCount = 0;
    int pendingCapacity = 0;
    std::uint64_t frame = 0;
    // When the last Update began; none before the first.
    std::chrono::steady_clock::time_point lastUpdate{};
    GLBufferObjects buffers;
    // Shared by every tile's draws where buffer objects are used; 0 until the first upload.
    unsigned texCoordBuffer = 0;
    unsigned indexBuffer = 0;
    std::size_t blockIndexCount = 0;
    bool buffersTried = false;
    bool drewFromBuffers = false;
};
