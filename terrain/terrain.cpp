#include "terrain/terrain.h"

#include "media/input_file.h"
#include "terrain/heightmap_format.h"
#include "terrain/memory_fit.h"
#include "terrain/octants.h"
#include "terrain/patch_grid.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

std::string MapSize(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

bool AreArgumentsValid(const char* path, int width, int height, int step, std::string* why) {
    if (path != nullptr && width > 0 && height > 0 && step > 0 && step <= width && step <= height) {
        return true;
    }
    return Refuse(why, "a map of " + MapSize(width, height) + " samples at step " +
                           std::to_string(step) +
                           " cannot be loaded: the sizes and the step must be at least 1 and "
                           "the step no larger than the map");
}

// Vertices are addressed by int indices everywhere, so a mesh with more cannot be held.
bool IsMeshAddressable(int patchesAcross, int patchesDown, std::string* why) {
    std::int64_t vertices = static_cast<std::int64_t>(patchesAcross) * patchesDown * 9;
    if (vertices <= INT_MAX) {
        return true;
    }
    return Refuse(why, "is too large to hold: its mesh of " + MapSize(patchesAcross, patchesDown) +
                           " patches has more vertices than the viewer can address");
}

// What a file too short for the map lacks, in a user's words.
std::string ShortFileReason(std::uint64_t length, int width, int height, int sampleBytes) {
    std::uint64_t samples = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::string reason = "holds " + std::to_string(length) + " bytes, fewer than its " +
                         MapSize(width, height) + " = " + std::to_string(samples) + " samples";
    if (sampleBytes == 1) {
        return reason;
    }
    return reason + " of 2 bytes (" + std::to_string(samples * 2) + " bytes)";
}

// The first width x height samples of the file in one read, their size told by the file's
// name; no bytes when the file cannot be opened, holds fewer, or no buffer can be had. Opened
// read-only: nothing is written to it. The length is looked at first, so that a short file
// costs no buffer the size of the map.
HeightmapSamples ReadSamples(const char* path, int width, int height, int step, std::string* why) {
    HeightmapSamples samples;
    samples.sampleBytes = HeightmapSampleBytes(path);
    samples.columns = width;
    samples.step = step;
    std::uint64_t size = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                         static_cast<std::uint64_t>(samples.sampleBytes);
    InputFile file = OpenInputFile(path, why);
    if (file == nullptr) {
        return samples;
    }
    std::uint64_t length = BytesLeft(file.get());
    if (length < size) {
        Refuse(why, ShortFileReason(length, width, height, samples.sampleBytes));
        return samples;
    }
    std::unique_ptr<unsigned char[]> bytes;
    if (FitsInAvailableMemory(size)) {
        bytes.reset(new (std::nothrow) unsigned char[size]);
    }
    if (bytes == nullptr) {
        Refuse(why, "is too large to hold: no memory for its " +
                        std::to_string(size / samples.sampleBytes) + " samples");
        return samples;
    }
    if (!ReadExactly(file.get(), bytes.get(), size)) {
        Refuse(why, "could not be read to its end");
        return samples;
    }
    samples.bytes = std::move(bytes);
    return samples;
}

// What the designed drawing needs beyond the samples for each patch: its nine vertices, and
// while the octree is built, the patch's box and its number in the lists handed down (a node's
// and its children's at once, and the leaves' own, a patch on a dividing plane in more than
// one). Both are asked for before the mesh is built, so that a mesh without room for its
// octree is refused as the heightmap's problem rather than left undrawable.
constexpr std::size_t kDesignedBytesPerPatch =
    9 * sizeof(Vector3) + sizeof(PatchBounds) + 5 * sizeof(int);

// Fills `mesh` with the patches row by row, nine vertices each in inner-row order; every vertex
// takes the height of the sample under it. False, with `mesh` left empty, when the memory for
// the mesh cannot be had (std::bad_alloc when it goes between asking and taking).
bool BuildPatchVertices(const HeightmapSamples& samples, int patchesAcross, int patchesDown,
                        std::vector<Vector3>* mesh) {
    std::size_t count = static_cast<std::size_t>(patchesAcross) * patchesDown * 9;
    mesh->clear();
    if (!CanHold(count / 9 * kDesignedBytesPerPatch)) {
        return false;
    }
    mesh->reserve(count);
    for (int i = 0; i < patchesDown; ++i) {
        for (int j = 0; j < patchesAcross; ++j) {
            for (int q = 0; q < 9; ++q) {
                mesh->push_back(samples.PatchVertex(i, j, q));
            }
        }
    }
    return true;
}

// Leaves the terrain with no mesh and no octree, its memory given back.
void DropMesh(Terrain* terrain) {
    terrain->root.reset();
    std::vector<Vector3>().swap(terrain->vertices);
    terrain->vertexCount = 0;
}

// Builds the mesh in place from the samples and frees them. It grows with the map: false when
// its memory runs out.
bool BuildMesh(Terrain* terrain, HeightmapSamples samples) {
    try {
        bool built = BuildPatchVertices(samples, terrain->patchesAcross, terrain->patchesDown,
                                        &terrain->vertices);
        samples.bytes.reset();
        terrain->vertexCount = static_cast<int>(terrain->vertices.size());
        return built;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// What a load keeps of the heightmap.
enum class Kept { Samples, Mesh };

bool LoadFile(Terrain* terrain, const char* path, int width, int height, int step, Kept kept,
              std::string* why) {
    if (!AreArgumentsValid(path, width, height, step, why)) {
        return false;
    }
    int across = PatchesAlong(width, step);
    int down = PatchesAlong(height, step);
    if (!IsMeshAddressable(across, down, why)) {
        return false;
    }
    HeightmapSamples samples = ReadSamples(path, width, height, step, why);
    if (samples.bytes == nullptr) {
        return false;
    }
    NodataMask nodata;
    if (terrain->marksNodata) {
        try {
            nodata = FloorNodataSamples(&samples, static_cast<std::size_t>(width) * height);
        } catch (const std::bad_alloc&) {
            return Refuse(why, "is too large to hold: no memory to mark its nodata");
        }
    }
    terrain->nodata = std::move(nodata);
    terrain->patchesAcross = across;
    terrain->patchesDown = down;
    // A map too small for one patch makes no mesh and leaves the terrain as it was; the load
    // itself still succeeds.
    if (across < 1 || down < 1) {
        return true;
    }
    DropMesh(terrain);
    terrain->samples = HeightmapSamples{};
    if (kept == Kept::Samples) {
        terrain->samples = std::move(samples);
        return true;
    }
    // The mesh is built in place, with no temporary list to copy from.
    if (!BuildMesh(terrain, std::move(samples))) {
        DropMesh(terrain);
        terrain->patchesAcross = 0;
        terrain->patchesDown = 0;
        return Refuse(why, "is too large to hold: no memory for its mesh of " +
                               MapSize(across, down) + " patches");
    }
    return true;
}

} // namespace

bool Terrain::LoadMesh(const char* path, int width, int height, int step, std::string* why) {
    return LoadFile(this, path, width, height, step, Kept::Mesh, why);
}

bool Terrain::LoadSamples(const char* path, int width, int height, int step, std::string* why) {
    return LoadFile(this, path, width, height, step, Kept::Samples, why);
}

void Terrain::BuildOctree() {
    vertexCount = static_cast<int>(vertices.size());
    root = std::make_unique<OctreeNode>(*this, 0);
    root->BuildRoot();
}

bool Terrain::BuildOctreeDrawing() {
    if (vertices.empty() && samples.bytes != nullptr) {
        // The samples go once the mesh holds their heights, and stay when it cannot be had.
        bool built = false;
        try {
            built = BuildPatchVertices(samples, patchesAcross, patchesDown, &vertices);
        } catch (const std::bad_alloc&) {
        }
        if (!built) {
            std::vector<Vector3>().swap(vertices);
            return false;
        }
        vertexCount = static_cast<int>(vertices.size());
        samples = HeightmapSamples{};
    }
    if (vertices.empty()) {
        return true;
    }
    if (root == nullptr) {
        try {
            BuildOctree();
        } catch (const std::bad_alloc&) {
            root.reset();
            return false;
        }
    }
    if (textured) {
        hasTexCoordTable = hasTexCoordTable || BuildTexCoordTable();
        root->UpdateDrawRoutine();
    }
    return true;
}

const char* MeshStepWarning(int step) {
    if (step == 1) {
        return "a mesh step of 1 collapses every patch to a point: nothing is drawn (the step "
               "must be even and at least 2)";
    }
    if (step % 2 != 0) {
        return "an odd mesh step leaves gaps between the patches (the step must be even and at "
               "least 2)";
    }
    return nullptr;
}
