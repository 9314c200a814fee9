#pragma once

#include "terrain/heightmap_format.h"
#include "terrain/nodata_samples.h"
#include "terrain/octree_node.h"
#include "terrain/patch_grid.h"
#include "view/vector3.h"

#include <memory>
#include <string>
#include <vector>

struct Frustum;

// A heightmap's samples as read: `sampleBytes` bytes a sample (terrain/heightmap_format.h),
// `columns` samples a row, the patch origins `step` samples apart.
struct HeightmapSamples {
    std::unique_ptr<unsigned char[]> bytes;
    int sampleBytes = 1;
    int columns = 0;
    int step = 0;

    // Vertex q = 3r + c of the patch in row i and column j, at the sample under it: the
    // mesh's vertex 9 x (i x patchesAcross + j) + q.
    Vector3 PatchVertex(int i, int j, int q) const {
        int half = step / 2;
        int x = j * step + q % 3 * half;
        int z = i * step + q / 3 * half;
        std::size_t index = static_cast<std::size_t>(z) * columns + x;
        return {static_cast<float>(x), HeightmapSampleHeight(bytes.get(), index, sampleBytes),
                static_cast<float>(z)};
    }
};

// The landscape: a mesh of 3 x 3-vertex patches taken from a RAW heightmap, the octree that
// sorts the patches for culling, and the texture stretched over the whole mesh.
//
// Patch p = i x patchesAcross + j (patch row i along z, column j along x) owns vertices
// 9p to 9p + 8, numbered q = 3r + c by inner row r and inner column c; vertex 4 is the centre.
struct Terrain {
    bool textured = false;
    std::unique_ptr<OctreeNode> root;
    int vertexCount = 0;
    std::vector<Vector3> vertices;
    // One entry per vertex once the texture-coordinate table is built.
    std::vector<TexCoord> texCoords;
    int patchesAcross = 0;
    int patchesDown = 0;
    bool hasTexCoordTable = false;
    int textureName = 0;
    // The heightmap's samples in place of the mesh, after LoadSamples and until the mesh is
    // built from them; no bytes otherwise.
    HeightmapSamples samples;
    // Set before a load when the scene marks nodata (its `nodata` setting): the load then lays
    // the 16-bit map's kNodataSample samples flat at its lowest valid height and notes them in
    // `nodata`, which is empty otherwise.
    bool marksNodata = false;
    NodataMask nodata;
    // In a tiled scene, which has no patches, where HeightAt finds the ground instead: the
    // tiled renderer's tiles (terrain/tiled_lod.h). Null otherwise.
    const void* tiledHeights = nullptr;
    bool (*tiledHeightAt)(const void* state, float x, float z, float* height) = nullptr;

    Terrain() = default;
    // The octree points back at its terrain, so a terrain stays where it was made.
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Reads `width` x `height` samples from the file at `path` (one byte each, or 16 bits each
    // when its name says so: terrain/heightmap_format.h) and builds the mesh, patch origins
    // `step` samples apart, straight into `vertices`; BuildOctreeDrawing adds the octree.
    // False, with nothing loaded, for arguments out of range, a file that cannot be read, is
    // not a regular file or is shorter than the map, or a mesh too large to hold (also when
    // no memory can be had for it or for the nodata's marks); `why` (when not null) then says
    // which, in a user's words.
    bool LoadMesh(const char* path, int width, int height, int step, std::string* why = nullptr);
    // LoadMesh that keeps the samples and builds no mesh: all that HeightAt, PatchVertex and
    // the lod renderer need, in a fraction of the mesh's memory. BuildOctreeDrawing builds the
    // mesh from them, and frees them, when the designed drawing is first needed.
    bool LoadSamples(const char* path, int width, int height, int step, std::string* why = nullptr);
    // Takes the vertex list as the mesh and builds the octree over it.
    void BuildOctree();
    // Builds what Draw needs beyond the texture, where it is missing: the mesh from the kept
    // samples, the octree, and for a textured terrain the texture-coordinate table and the
    // leaves' textured draw routine. True with nothing to do, also for a terrain with no
    // patches; false, with the terrain as it was, when no memory can be had for the mesh or the
    // octree. A table that finds no memory leaves the coordinates computed as drawn.
    bool BuildOctreeDrawing();
    // Whether Draw has what it needs: an octree, or no patches to sort.
    bool HasOctreeDrawing() const {
        return root != nullptr || (vertices.empty() && samples.bytes == nullptr);
    }
    // Whether PatchVertex has patches to give: patch counts, and the mesh or the samples.
    bool HasPatchVertices() const {
        std::size_t patches = static_cast<std::size_t>(patchesAcross) * patchesDown;
        return patchesAcross > 0 && patchesDown > 0 &&
               (vertices.size() >= patches * 9 || samples.bytes != nullptr);
    }
    // Vertex q of the patch in row i and column j: the mesh's, or while the terrain keeps its
    // samples instead, the same vertex taken from them. Needs HasPatchVertices.
    Vector3 PatchVertex(int i, int j, int q) const {
        if (samples.bytes != nullptr) {
            return samples.PatchVertex(i, j, q);
        }
        return vertices[9 * (static_cast<std::size_t>(i) * patchesAcross + j) + q];
    }
    // Draws the patches of the visible leaves in one batch of triangles: textured when the
    // texture was applied, else pure green. GL_TEXTURE_2D is left disabled when `texturing`
    // (the viewer's texturing flag) is off.
    void Draw(const Frustum& frustum, bool texturing) const;
    // Loads the texture at `path` and switches the terrain to textured drawing, also when the
    // load fails (textureName is then -1). With `buildTable` the texture coordinates are
    // computed once into a table. Always true; `why`, when not null, is left empty or says why
    // the texture was refused, as its line on standard error does.
    bool ApplyTexture(const char* path, int patchesAcross, int patchesDown, bool buildTable,
                      std::string* why = nullptr);
    // Fills the texture-coordinate table for the whole mesh. False, with the table empty and a
    // warning on standard error, when a mesh this large leaves no memory for it.
    bool BuildTexCoordTable();
    // The height of the drawn surface at world (x, z): the patch triangle under the point,
    // interpolated. False where no patch lies under the point, also for a mesh without
    // patch counts (one built from a bare vertex list).
    bool HeightAt(float x, float z, float* height) const;
    // Moves world (x, z) to the nearest point of the map the patches cover: a point over the
    // map stays, one off it goes to the nearest point of the map's edge, where HeightAt finds
    // a patch. False, with nothing moved, where HeightAt finds no patches at all.
    bool ClampToMap(float* x, float* z) const;
    // The texture coordinate of one mesh vertex: u from 0 to 1 along x across the patch
    // columns, v from 1 down to 0 along z across the patch rows. Writes nothing while the
    // terrain is untextured or for an index outside the mesh.
    void GetTexCoord(TexCoord* out, int vertexIndex) const;
};

// What is wrong with a mesh step that loads: null for an even step of 2 or more, otherwise why
// the terrain will not look as meant.
const char* MeshStepWarning(int step);
