#include "terrain/terrain.h"

#include "terrain/patch_grid.h"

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

// The patches row by row, nine vertices each in inner-row order; every vertex takes the
// height of the sample under it.
std::vector<Vector3> BuildPatchVertices(const unsigned char* samples, int width, int step,
                                        int patchesAcross, int patchesDown) {
    int half = step / 2;
    std::vector<Vector3> list;
    list.reserve(static_cast<std::size_t>(patchesAcross) * patchesDown * 9);
    for (int i = 0; i < patchesDown; ++i) {
        for (int j = 0; j < patchesAcross; ++j) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    int x = j * step + c * half;
                    int z = i * step + r * half;
                    unsigned char sample = samples[static_cast<std::int64_t>(z) * width + x];
                    list.emplace_back(static_cast<float>(x), static_cast<float>(sample),
                                      static_cast<float>(z));
                }
            }
        }
    }
    return list;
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
    std::vector<Vector3> list = BuildPatchVertices(samples.get(), width, step, across, down);
    samples.reset();
    // A map too small for one patch gives an empty list, which leaves the terrain without a
    // mesh; the load itself still succeeded.
    BuildMesh(static_cast<int>(list.size()), list.data());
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
