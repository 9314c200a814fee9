#pragma once

#include "terrain/large_array.h"
#include "terrain/lod_draw.h"
#include "view/vector3.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct Frustum;
struct Terrain;
struct ThreadTeam;

// The view the level of detail is chosen for.
struct LodView {
    Vector3 eye;
    int viewportWidth;
    int viewportHeight;
    // The projection's vertical field of view, in degrees.
    float fieldOfViewY;
    // The largest screen-space error in pixels; 0 draws every mesh triangle.
    float pixelError;
    // The heights are drawn this many times as high as the grid holds them (a glScalef on y
    // about the Draw): the eye and the frustum are the world's, and the walk measures the
    // samples, their errors and their spheres as drawn.
    float verticalScale = 1.0f;
};

// One vertex of the lod renderer: a sample of the mesh's grid with its texture coordinate.
struct LodVertex {
    float x, y, z;
    float u, v;
};

// The level-of-detail renderer over a terrain's mesh. The patches' vertices form a grid of
// (2 x patchesAcross + 1) x (2 x patchesDown + 1) samples, each held once here. The grid is
// triangulated by halving right triangles: two triangles over a power-of-two square that holds
// the grid, each split at the middle of its longest side into two, down to the mesh's own
// triangles. A sample that such a split adds carries the largest vertical distance between the
// mesh and the two triangles it splits, and the largest of its descendants' (so that a split
// is needed wherever one further down is), and a sphere holding those triangles and its
// descendants' spheres. Every frame a triangle is split when its new sample's error, at the
// nearest depth of the sphere and for the view's directions, could move a sample in view by
// more than the pixel error on the screen; the two triangles that share a side split together,
// so no crack opens. Triangles beyond the grid's edges are left out; those across them are
// always split. Where the eye is above every sample and over the grid, the triangles facing
// away from it are not drawn: each lies behind one facing it.
//
// The frame's triangles go to OpenGL with one glDrawElements: from buffer objects when the
// context has them (the vertices uploaded once, the frame's indices each frame), else from
// client arrays; vertices of more than vertexBufferBytes in several buffers, each with its own
// draws (lod_draw.h). Build once; then each frame Update for the view and Draw. Update and Draw
// allocate nothing.
//
// Build is here (terrain_lod.cpp); the triangulation's geometry is in lod_triangles.h, the
// samples and their bounds in lod_bounds.h, the frame's walk (Update) in lod_walk.h and the
// drawing in lod_draw.h.
struct TerrainLod {
    // Not owned; its patches must not change after Build.
    const Terrain* terrain = nullptr;
    // Samples along x and along z; sample (a, b) is vertices[SampleIndex(a, b)].
    int columns = 0;
    int rows = 0;
    // The side of the square the triangulation starts from, a power of two.
    int rootSize = 0;
    // The samples in squares of kSampleTile x kSampleTile (SampleIndex), so that the
    // triangles of a part of the map take their corners from a few nearby stretches of
    // memory; the places of the squares' parts beyond the grid's edges hold zeros.
    LargeArray<LodVertex> vertices;
    // Per sample: what the frame's walk reads of it, in the same squares, so that the walk's
    // steps through the finer triangles stay close in memory.
    struct Bound {
        float y;
        // Infinite where the split crosses the grid's edge.
        float error;
        // Of its sphere, centred on the sample.
        float radius;
    };
    static constexpr int kSampleTile = 16;
    LargeArray<Bound> bounds;
    int tilesAcross = 0;
    // The x of each column and the z of each row of samples.
    std::unique_ptr<float[]> columnX;
    std::unique_ptr<float[]> rowZ;
    // The lowest and highest sample, for the triangles across the grid's edge.
    float lowest = 0.0f;
    float highest = 0.0f;
    // Room for every mesh triangle; the first indexCount are this frame's.
    std::unique_ptr<std::uint32_t[]> indices;
    std::size_t indexCapacity = 0;
    int indexCount = 0;
    // The frame's walk goes down to the triangles partDepth halvings below the root
    // triangles, its parts, and walks the parts it reaches on the team, each into its own
    // stretch of `indices`: part k (numbered by the halves taken to reach it) starts at
    // triangle partStart[k], with room for the mesh triangles under it, and holds
    // partTriangles[k] this frame. A triangle kept above the parts goes into the stretch of
    // the first part under it. The stretches are then closed up in the parts' order.
    struct Part;
    int partDepth = 0;
    std::unique_ptr<std::uint32_t[]> partStart;
    std::unique_ptr<std::uint32_t[]> partTriangles;
    // The parts the frame's walk reached, partCount of them.
    std::unique_ptr<Part[]> parts;
    int partCount = 0;
    std::unique_ptr<ThreadTeam> walkers;
    // False draws from client arrays even where buffer objects are offered.
    bool allowBufferObjects = true;
    // False draws the triangles facing away from the eye too, where they cannot be seen.
    bool allowBackFaceCulling = true;
    // True leaves out every triangle that touches a nodata sample of the terrain
    // (Terrain::nodata, NodataLook::Hide), so that what lies behind shows through; read by
    // Build.
    bool hidesNodata = false;
    // With hidesNodata over a terrain that has nodata (null otherwise), per sample in the
    // places of `vertices`: kIsNodata for a nodata sample, and what the region of its split
    // (the triangles it divides and those below them) holds. A split whose region holds both
    // nodata and valid samples is always made, so that every triangle drawn is wholly one or
    // the other and one corner tells which.
    static constexpr std::uint8_t kIsNodata = 1;
    static constexpr std::uint8_t kRegionHoldsNodata = 2;
    static constexpr std::uint8_t kRegionHoldsValid = 4;
    std::unique_ptr<std::uint8_t[]> nodataFlags;
    // The most bytes of vertices one draw reads (lod_draw.h): a Build splits larger vertex
    // data into buffers of at most this size. Lowered by tests, to draw small maps in pieces.
    std::size_t vertexBufferBytes = kLodVertexBufferBytes;

    TerrainLod();
    ~TerrainLod();
    TerrainLod(const TerrainLod&) = delete;
    TerrainLod& operator=(const TerrainLod&) = delete;

    // Takes the grid from the terrain's patches (its mesh, or the samples it keeps in place of
    // one: Terrain::PatchVertex) and measures every sample's error on a team of `threads`
    // threads (0: one per 65536 samples, up to the cores the process may use), which then
    // walks each frame's parts. False, leaving the renderer empty, when the terrain has no
    // patches or the memory cannot be had.
    bool Build(const Terrain& terrain, int threads = 0);
    bool IsBuilt() const { return terrain != nullptr; }
    // The places in `vertices` (and in `bounds`), the squares' parts beyond the grid
    // included.
    std::size_t VertexCount() const {
        std::size_t tilesDown = (static_cast<std::size_t>(rows) + kSampleTile - 1) / kSampleTile;
        return tilesDown * static_cast<std::size_t>(tilesAcross) * kSampleTile * kSampleTile;
    }
    std::size_t SampleIndex(int a, int b) const {
        auto along = static_cast<unsigned>(a);
        auto down = static_cast<unsigned>(b);
        std::size_t tile =
            static_cast<std::size_t>(down / kSampleTile) * tilesAcross + along / kSampleTile;
        return tile * kSampleTile * kSampleTile + (down % kSampleTile) * kSampleTile +
               along % kSampleTile;
    }
    // Picks this frame's triangles for the view, leaving out those outside the frustum, and
    // fills the index list.
    void Update(const LodView& view, const Frustum& frustum);
    // Draws this frame's triangles in the terrain's draw state (terrain_draw_state.h), as
    // Terrain::Draw does: textured when the terrain is, with the designed coordinates, else
    // pure green; GL_TEXTURE_2D is left disabled when `texturing` is off. Needs the rendering
    // context the renderer was first drawn in.
    void Draw(bool texturing);
    // Whether the last Draw went through buffer objects.
    bool DrewFromBufferObjects() const { return drawing.drewFromBuffers; }
    // The vertex buffers (or stretches of client memory) the vertices are drawn from, and the
    // names of the buffers the first Draw made: zeros until then, and without buffer objects.
    std::size_t VertexBufferCount() const { return drawing.stretchCount; }
    const unsigned* VertexBufferNames() const {
        return drawing.stretchCount == 1 ? &drawing.vertexBuffer : drawing.stretchBuffers.get();
    }
    // Deletes the buffer objects, in the context they were made in; the next Draw makes them
    // anew. A later Build leaves them to that context.
    void ReleaseBuffers();
    int TriangleCount() const { return indexCount / 3; }
    // The parts there are: 2 << partDepth.
    std::size_t PartCount() const { return std::size_t{2} << partDepth; }

private:
    void Release();
    bool MakeParts();

    LodDrawing drawing;
    // Whether this frame's eye is above every sample and over the grid, where every triangle
    // facing away from it lies behind one facing it.
    bool eyeAboveGrid = false;
};
