#include "terrain/terrain.h"

#include <sys/types.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Patch origins are `step` samples apart and a patch spans two half steps, so only about the
// first half of the map along each axis is used.
int PatchesAlong(int samples, int step) {
    return (samples / step - 1) / 2;
}

bool AreArgumentsValid(const char* path, int width, int height, int step) {
    return path != nullptr && width > 0 && height > 0 && step > 0 && step <= width &&
           step <= height;
}

// Vertices are addressed by int indices everywhere, so a mesh with more cannot be held.
bool IsMeshAddressable(int patchesAcross, int patchesDown) {
    return static_cast<std::int64_t>(patchesAcross) * patchesDown * 9 <= INT_MAX;
}

// The file's length in bytes, or 0 when it cannot be told.
std::uint64_t FileLength(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return 0;
    }
    off_t length = ftello(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(length);
}

// The first `size` bytes of the file in one read, or null when the file cannot be opened,
// holds fewer bytes, or no buffer can be had. Opened read-only: nothing is written to it. The
// length is looked at first, so that a short file costs no buffer the size of the map.
std::unique_ptr<unsigned char[]> ReadSamples(const char* path, std::uint64_t size) {
    File file(std::fopen(path, "rb"));
    if (file == nullptr || FileLength(file.get()) < size) {
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> samples(new (std::nothrow) unsigned char[size]);
    if (samples == nullptr || std::fread(samples.get(), 1, size, file.get()) != size) {
        return nullptr;
    }
    return samples;
}

// Fills `mesh` with the patches row by row, nine vertices each in inner-row order; every vertex
// takes the height of the sample under it. False, with `mesh` left empty, when the memory for
// it cannot be had.
bool BuildPatchVertices(const unsigned char* samples, int width, int step, int patchesAcross,
                        int patchesDown, std::vector<Vector3>* mesh) {
    int half = step / 2;
    mesh->clear();
    try {
        mesh->reserve(static_cast<std::size_t>(patchesAcross) * patchesDown * 9);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < patchesDown; ++i) {
        for (int j = 0; j < patchesAcross; ++j) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    int x = j * step + c * half;
                    int z = i * step + r * half;
                    unsigned char sample = samples[static_cast<std::int64_t>(z) * width + x];
                    mesh->emplace_back(static_cast<float>(x), static_cast<float>(sample),
                                       static_cast<float>(z));
                }
            }
        }
    }
    return true;
}

} // namespace

bool Terrain::LoadHeightmap(const char* path, int width, int height, int step) {
    if (!AreArgumentsValid(path, width, height, step)) {
        return false;
    }
    int across = PatchesAlong(width, step);
    int down = PatchesAlong(height, step);
    if (!IsMeshAddressable(across, down)) {
        return false;
    }
    std::unique_ptr<unsigned char[]> samples =
        ReadSamples(path, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    if (samples == nullptr) {
        return false;
    }
    patchesAcross = across;
    patchesDown = down;
    // A map too small for one patch makes no mesh and leaves the terrain as it was; the load
    // itself still succeeded.
    if (across < 1 || down < 1) {
        return true;
    }
    // The mesh is built in place, with no temporary list to copy from.
    if (!BuildPatchVertices(samples.get(), width, step, across, down, &vertices)) {
        vertexCount = 0;
        root.reset();
        return false;
    }
    samples.reset();
    BuildOctree();
    return true;
}

bool Terrain::BuildMesh(int count, const Vector3* list) {
    // Only whole patches of nine vertices make a mesh.
    if (list == nullptr || count < 1 || count % 9 != 0) {
        return false;
    }
    vertices.assign(list, list + count);
    BuildOctree();
    return true;
}

void Terrain::BuildOctree() {
    vertexCount = static_cast<int>(vertices.size());
    root = std::make_unique<OctreeNode>(*this, 0);
    root->BuildRoot();
}
