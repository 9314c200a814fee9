#include "terrain/terrain.h"

#include "media/input_file.h"
#include "terrain/patch_grid.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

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

// The first `size` bytes of the file in one read, or null when the file cannot be opened,
// holds fewer bytes, or no buffer can be had. Opened read-only: nothing is written to it. The
// length is looked at first, so that a short file costs no buffer the size of the map.
std::unique_ptr<unsigned char[]> ReadSamples(const char* path, int width, int height,
                                             std::string* why) {
    std::uint64_t size = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    InputFile file = OpenInputFile(path, why);
    if (file == nullptr) {
        return nullptr;
    }
    std::uint64_t length = BytesLeft(file.get());
    if (length < size) {
        Refuse(why, "holds " + std::to_string(length) + " bytes, fewer than its " +
                        MapSize(width, height) + " = " + std::to_string(size) + " samples");
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> samples(new (std::nothrow) unsigned char[size]);
    if (samples == nullptr) {
        Refuse(why, "is too large to hold: no memory for its " + std::to_string(size) + " samples");
        return nullptr;
    }
    if (!ReadExactly(file.get(), samples.get(), size)) {
        Refuse(why, "could not be read to its end");
        return nullptr;
    }
    return samples;
}

// The patches row by row, nine vertices each in inner-row order; every vertex takes the
// height of the sample under it. Null when no memory can be had for the list.
std::unique_ptr<Vector3[]> BuildPatchVertices(const unsigned char* samples, int width, int step,
                                              int patchesAcross, int patchesDown) {
    int half = step / 2;
    std::unique_ptr<Vector3[]> list(
        new (std::nothrow) Vector3[static_cast<std::size_t>(patchesAcross) * patchesDown * 9]);
    Vector3* next = list.get();
    for (int i = 0; next != nullptr && i < patchesDown; ++i) {
        for (int j = 0; j < patchesAcross; ++j) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    int x = j * step + c * half;
                    int z = i * step + r * half;
                    unsigned char sample = samples[static_cast<std::int64_t>(z) * width + x];
                    *next++ = Vector3(static_cast<float>(x), static_cast<float>(sample),
                                      static_cast<float>(z));
                }
            }
        }
    }
    return list;
}

} // namespace

bool Terrain::LoadHeightmap(const char* path, int width, int height, int step, std::string* why) {
    if (!AreArgumentsValid(path, width, height, step, why)) {
        return false;
    }
    int across = PatchesAlong(width, step);
    int down = PatchesAlong(height, step);
    if (!IsMeshAddressable(across, down, why)) {
        return false;
    }
    std::unique_ptr<unsigned char[]> samples = ReadSamples(path, width, height, why);
    if (samples == nullptr) {
        return false;
    }
    std::size_t count = static_cast<std::size_t>(across) * down * 9;
    std::unique_ptr<Vector3[]> list = BuildPatchVertices(samples.get(), width, step, across, down);
    samples.reset();
    patchesAcross = across;
    patchesDown = down;
    if (list == nullptr || !BuildMeshWithin(static_cast<int>(count), list.get())) {
        patchesAcross = 0;
        patchesDown = 0;
        return Refuse(why, "is too large to hold: no memory for its mesh of " +
                               MapSize(across, down) + " patches");
    }
    return true;
}

// A map too small for one patch gives an empty list, which leaves the terrain without a mesh;
// the load itself still succeeds. The mesh and the octree grow with the map, so running out of
// memory while building them leaves the terrain empty, as a refused map does.
bool Terrain::BuildMeshWithin(int count, const Vector3* list) {
    if (count == 0) {
        return true;
    }
    try {
        BuildMesh(count, list);
    } catch (const std::bad_alloc&) {
        root.reset();
        std::vector<Vector3>().swap(vertices);
        vertexCount = 0;
        return false;
    }
    return true;
}

bool Terrain::BuildMesh(int count, const Vector3* list) {
    // Only whole patches of nine vertices make a mesh.
    if (list == nullptr || count < 1 || count % 9 != 0) {
        return false;
    }
    vertices.assign(list, list + count);
    vertexCount = count;
    root = std::make_unique<OctreeNode>(*this, 0);
    root->BuildRoot();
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
