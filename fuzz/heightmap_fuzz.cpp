/*
 * Turns one fuzz input into a heightmap load and compares the resulting Terrain with expectations
 * worked out separately from the input's bytes. FuzzHeightmapFile splits off the arguments, writes
 * the rest as a file, loads it and checks the verdict before anything else. A refused load must
 * leave nothing behind; an accepted one goes on to the mesh and then the octree, whose check sizes
 * its flags from the vertex count that the mesh check compares with the patch grid.
 */
#include "fuzz/heightmap_fuzz.h"

#include "fuzz/fuzz_input_file.h"
#include "fuzz/heightmap_params.h"
#include "terrain/octree_node.h"
#include "terrain/patch_grid.h"
#include "terrain/terrain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool AreLoadable(const HeightmapParams& params, std::size_t fileSize, int sampleBytes) {
    // The sign tests come first because a negative width cast to size_t would become huge. A 4 x 3
    // map of two-byte samples needs 24 bytes; a longer file passes too.
    return params.width > 0 && params.height > 0 && params.step > 0 &&
           params.step <= params.width && params.step <= params.height &&
           fileSize >= static_cast<std::size_t>(params.width) * params.height * sampleBytes;
}

// The height the file gives sample `index`: a byte, or a little-endian word / 256.
float StoredHeight(const std::uint8_t* file, int index, int sampleBytes) {
    if (sampleBytes == 1) {
        return file[index];
    }
    // Bytes 0x80, 0x01 make 384, which gives 1.5. Dividing a 16-bit value by 256 is exact in a
    // float, so CheckMesh can compare heights with ==.
    return (file[2 * index] | file[2 * index + 1] << 8) / 256.0f;
}

bool IsEmpty(const Terrain& terrain) {
    return terrain.root == nullptr && terrain.vertexCount == 0 && terrain.vertices.empty() &&
           terrain.patchesAcross == 0 && terrain.patchesDown == 0;
}

// Each vertex sits on its place in the patch grid, with the height of the sample under it.
void CheckMesh(const Terrain& terrain, const HeightmapParams& params, const std::uint8_t* file,
               int sampleBytes) {
    // Integer halving: a step of 5 puts vertices at offsets 0, 2 and 4, and a step of 1 puts all
    // nine on one sample.
    int half = params.step / 2;
    int patches = terrain.patchesAcross * terrain.patchesDown;
    Require(terrain.vertexCount == patches * 9 &&
                terrain.vertices.size() == static_cast<std::size_t>(terrain.vertexCount),
            "nine vertices a patch");
    Require((patches > 0) == (terrain.root != nullptr), "an octree exactly over a mesh");
    for (int p = 0; p < patches; ++p) {
        // Patches run row by row: with 3 across and a step of 4, patch 5 starts at x 8, z 4.
        int x0 = p % terrain.patchesAcross * params.step;
        int z0 = p / terrain.patchesAcross * params.step;
        for (int q = 0; q < 9; ++q) {
            int x = x0 + q % 3 * half;
            int z = z0 + q / 3 * half;
            // Tested per axis, since an x past the width would otherwise index a sample of the
            // next row.
            Require(x < params.width && z < params.height, "samples inside the map");
            const Vector3& vertex = terrain.vertices[static_cast<std::size_t>(p) * 9 + q];
            Require(vertex.x == x && vertex.z == z &&
                        vertex.y == StoredHeight(file, z * params.width + x, sampleBytes),
                    "vertex at its sample with its height");
        }
    }
}

// Visits the leaves under `node`, marking the patches they list.
void MarkLeafPatches(const OctreeNode& node, int vertexCount, std::vector<bool>* listed) {
    if (node.subdivided) {
        for (const std::unique_ptr<OctreeNode>& child : node.children) {
            Require(child != nullptr, "eight children under a split node");
            MarkLeafPatches(*child, vertexCount, listed);
        }
        return;
    }
    for (int first : node.patchList) {
        // Vertex 18 is the first of patch 2. Several leaves may list one patch; marking it again
        // changes nothing.
        Require(first >= 0 && first < vertexCount && first % 9 == 0,
                "leaves list first vertices of patches");
        (*listed)[first / 9] = true;
    }
}

void CheckOctree(const Terrain& terrain) {
    if (terrain.root == nullptr) {
        return;
    }
    std::vector<bool> listed(static_cast<std::size_t>(terrain.vertexCount / 9), false);
    MarkLeafPatches(*terrain.root, terrain.vertexCount, &listed);
    for (bool patchListed : listed) {
        Require(patchListed, "every patch in some leaf");
    }
}

} // namespace

void FuzzHeightmapFile(const std::uint8_t* data, std::size_t size, const char* fileName,
                       int sampleBytes) {
    if (size < kHeightmapParamBytes) {
        return;
    }
    HeightmapParams params = DecodeHeightmapParams(data);
    const std::uint8_t* file = data + kHeightmapParamBytes;
    std::size_t fileSize = size - kHeightmapParamBytes;
    const char* path = WriteInput(fileName, file, fileSize);
    Terrain terrain;
    // The mesh as the viewer loads it for its designed drawing, then the octree over it.
    bool loaded = terrain.LoadMesh(path, params.width, params.height, params.step) &&
                  terrain.BuildOctreeDrawing();
    // Equality catches both a valid load refused and an invalid one accepted.
    Require(loaded == AreLoadable(params, fileSize, sampleBytes),
            "loads exactly valid arguments over a long enough file");
    if (!loaded) {
        Require(IsEmpty(terrain), "a refused load leaves the terrain empty");
        return;
    }
    Require(terrain.patchesAcross == PatchesAlong(params.width, params.step) &&
                terrain.patchesDown == PatchesAlong(params.height, params.step),
            "patch counts from the map size and the step");
    CheckMesh(terrain, params, file, sampleBytes);
    CheckOctree(terrain);
}
