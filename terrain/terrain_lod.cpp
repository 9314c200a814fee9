#include "terrain/terrain_lod.h"

#include "platform/cores.h"
#include "terrain/lod_bounds.h"
#include "terrain/lod_triangles.h"
#include "terrain/lod_walk.h"
#include "terrain/memory_fit.h"
#include "terrain/terrain.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Grid samples a thread is worth starting for.
constexpr std::size_t kSamplesPerThread = 1 << 16;

// The memory a build takes for `places` places of samples and room for `indices` indices: each
// place's vertex and bound, and its vertex again in the buffer object that OpenGL keeps (the
// software renderer in this process's memory), its nodata flags when it has them, and the
// frame's index list.
std::size_t BuildBytes(std::size_t places, std::size_t indices, bool nodataFlags) {
    return places * (2 * sizeof(LodVertex) + sizeof(TerrainLod::Bound) +
                     (nodataFlags ? sizeof(std::uint8_t) : 0)) +
           indices * sizeof(std::uint32_t);
}

} // namespace

TerrainLod::TerrainLod() = default;
TerrainLod::~TerrainLod() = default;

void TerrainLod::Release() {
    vertices.reset();
    bounds.reset();
    nodataFlags.reset();
    columnX.reset();
    rowZ.reset();
    indices.reset();
    indexCapacity = 0;
    tilesAcross = 0;
    partStart.reset();
    partTriangles.reset();
    parts.reset();
    partDepth = 0;
    partCount = 0;
}

bool TerrainLod::MakeParts() {
    partDepth = PartDepthFor(rootSize);
    std::size_t count = PartCount();
    partStart.reset(new (std::nothrow) std::uint32_t[count + 1]);
    partTriangles.reset(new (std::nothrow) std::uint32_t[count]);
    parts.reset(new (std::nothrow) Part[count]);
    if (!partStart || !partTriangles || !parts) {
        return false;
    }
    PartStarts(rootSize, partDepth, columns - 1, rows - 1, partStart.get());
    return true;
}

bool TerrainLod::Build(const Terrain& source, int threads) {
    // Buffers of an earlier build stay with the context they were made in.
    drawing.Forget();
    terrain = nullptr;
    columns = rows = rootSize = 0;
    indexCount = 0;
    Release();
    if (!source.HasPatchVertices()) {
        return false;
    }
    int width = 2 * source.patchesAcross;
    int height = 2 * source.patchesDown;
    std::size_t samples = static_cast<std::size_t>(width + 1) * (height + 1);
    // Every frame's triangles are mesh triangles or unions of them: at most two a grid cell.
    std::size_t capacity = static_cast<std::size_t>(width) * height * 2 * 3;
    // Written in full below, or as each frame needs: no zero-filling.
    tilesAcross = (width + kSampleTile) / kSampleTile;
    int tilesDown = (height + kSampleTile) / kSampleTile;
    std::size_t tiled =
        static_cast<std::size_t>(tilesAcross) * tilesDown * kSampleTile * kSampleTile;
    bool flagsNodata = hidesNodata && source.nodata.Any();
    if (!FitsInAvailableMemory(BuildBytes(tiled, capacity, flagsNodata))) {
        Release();
        return false;
    }
    vertices = MakeLargeArray<LodVertex>(tiled);
    bounds = MakeLargeArray<Bound>(tiled);
    if (flagsNodata) {
        nodataFlags.reset(new (std::nothrow) std::uint8_t[tiled]());
        if (!nodataFlags) {
            Release();
            return false;
        }
    }
    columnX.reset(new (std::nothrow) float[width + 1]);
    rowZ.reset(new (std::nothrow) float[height + 1]);
    indices.reset(new (std::nothrow) std::uint32_t[capacity]);
    if (!vertices || !bounds || !columnX || !rowZ || !indices) {
        Release();
        return false;
    }
    columns = width + 1;
    rows = height + 1;
    rootSize = 1;
    while (rootSize < std::max(width, height)) {
        rootSize *= 2;
    }
    indexCapacity = capacity;
    if (threads <= 0) {
        threads = static_cast<int>(
            std::clamp<std::size_t>(samples / kSamplesPerThread, 1, PlatformCountAvailableCores()));
    }
    walkers.reset(new (std::nothrow) ThreadTeam(threads));
    if (!walkers || !MakeParts() || !drawing.Plan(*this, vertexBufferBytes) ||
        !FillLodVertices(this, source, walkers.get())) {
        Release();
        return false;
    }
    for (int a = 0; a <= width; ++a) {
        columnX[a] = vertices[SampleIndex(a, 0)].x;
    }
    for (int b = 0; b <= height; ++b) {
        rowZ[b] = vertices[SampleIndex(0, b)].z;
    }
    MeasureLodBounds(this, walkers.get());
    terrain = &source;
    return true;
}
