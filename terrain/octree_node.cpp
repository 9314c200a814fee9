#include "terrain/octree_node.h"

#include "platform/cores.h"
#include "terrain/octants.h"
#include "terrain/octree_parallel_build.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_texture.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numeric>

namespace {

// The patches of each octant, ascending like `patches`, each list allocated at its exact size.
std::array<std::vector<int>, 8> SortIntoOctants(const std::vector<int>& patches,
                                                const PatchGeometry& mesh, const Vector3& centre) {
    std::vector<std::uint8_t> octantsOfPatch(patches.size());
    OctantCounts counts{};
    ClassifyPatches(patches.data(), patches.size(), mesh, centre, octantsOfPatch.data(), &counts);
    std::array<std::vector<int>, 8> lists;
    std::array<int*, 8> cursors{};
    for (int k = 0; k < 8; ++k) {
        lists[k].resize(counts[k]);
        cursors[k] = lists[k].data();
    }
    ScatterPatches(patches.data(), patches.size(), octantsOfPatch.data(), &cursors);
    return lists;
}

DrawRoutine RoutineFor(const Terrain& terrain) {
    return terrain.textured ? DrawPatchesTextured : DrawPatchesPlain;
}

int TruncatedDistance(float value, float centre) {
    return std::abs(static_cast<int>(value - centre));
}

// A thread pays for its start and its share of the coordination only with this many patches to
// sort, the more so on a busy machine: a smaller mesh is built on fewer threads, the shipped one
// on the calling thread alone.
constexpr int kPatchesPerThread = 16384;

// Patches whose boxes one thread measures at a time.
constexpr std::size_t kBoundsRun = 1 << 14;

// Vertices whose largest offset one thread finds at a time.
constexpr std::size_t kOffsetRun = 1 << 16;

// The largest truncated offset of a vertex from `centre` along any axis, over `count`
// vertices.
int LargestOffset(const Vector3* vertices, std::size_t count, const Vector3& centre) {
    int largest = 0;
    for (std::size_t v = 0; v < count; ++v) {
        largest = std::max({largest, TruncatedDistance(vertices[v].x, centre.x),
                            TruncatedDistance(vertices[v].y, centre.y),
                            TruncatedDistance(vertices[v].z, centre.z)});
    }
    return largest;
}

// LargestOffset over the whole mesh, runs of it on the team's threads.
int LargestOffset(const std::vector<Vector3>& mesh, const Vector3& centre, ThreadTeam* team) {
    std::size_t runs = (mesh.size() + kOffsetRun - 1) / kOffsetRun;
    std::vector<int> largest(runs, 0);
    auto measure = [&](std::size_t r) {
        std::size_t begin = r * kOffsetRun;
        largest[r] =
            LargestOffset(mesh.data() + begin, std::min(kOffsetRun, mesh.size() - begin), centre);
    };
    team->Run(runs, measure);
    return *std::max_element(largest.begin(), largest.end());
}

// The box of every patch of the mesh, runs of patches on the team's threads; null when there
// is no memory for them.
std::unique_ptr<PatchBounds[]> MeasureEveryPatch(const std::vector<Vector3>& mesh,
                                                 ThreadTeam* team) {
    std::size_t patches = mesh.size() / 9;
    std::unique_ptr<PatchBounds[]> bounds(new (std::nothrow) PatchBounds[patches]);
    if (bounds == nullptr) {
        return nullptr;
    }
    std::size_t runs = (patches + kBoundsRun - 1) / kBoundsRun;
    auto measure = [&](std::size_t r) {
        std::size_t first = r * kBoundsRun;
        MeasurePatchBounds(mesh.data(), first, std::min(kBoundsRun, patches - first), bounds.get());
    };
    team->Run(runs, measure);
    return bounds;
}

} // namespace

OctreeNode::OctreeNode(const Terrain& terrain, int depth)
    : depth(depth), terrain(&terrain), drawRoutine(RoutineFor(terrain)) {}

bool OctreeNode::BuildRoot() {
    int patches = terrain->vertexCount / 9;
    return BuildRootOnThreads(
        std::clamp(patches / kPatchesPerThread, 1, PlatformCountAvailableCores()));
}

bool OctreeNode::BuildRootOnThreads(int threads) {
    ThreadTeam team(threads);
    subdivided = false;
    width = 0.0f;
    centre.Set(0.0f, 0.0f, 0.0f);
    patchList.clear();
    for (std::unique_ptr<OctreeNode>& child : children) {
        child.reset();
    }
    patchCount = terrain->vertexCount / 9;
    std::vector<int> everyPatch(static_cast<std::size_t>(patchCount));
    std::iota(everyPatch.begin(), everyPatch.end(), 0);
    ComputeBoundingCube(&team);
    std::unique_ptr<PatchBounds[]> bounds = MeasureEveryPatch(terrain->vertices, &team);
    BuildInParallel(this, std::move(everyPatch),
                    PatchGeometry{terrain->vertices.data(), bounds.get()}, &team);
    // The terrain is untextured while it loads; applying the texture switches the routines.
    drawRoutine = DrawPatchesPlain;
    return true;
}

void OctreeNode::ComputeBoundingCube(ThreadTeam* team) {
    const std::vector<Vector3>& mesh = terrain->vertices;
    if (mesh.empty() || patchCount <= 0) {
        return;
    }
    // Summed in array order in single precision, then scaled once: the tree's shape depends
    // on the exact centre.
    float x = centre.x;
    float y = centre.y;
    float z = centre.z;
    for (const Vector3& vertex : mesh) {
        x += vertex.x;
        y += vertex.y;
        z += vertex.z;
    }
    centre.Set(x, y, z);
    float scale = 1.0f / static_cast<float>(9 * patchCount);
    centre.Set(centre.x * scale, centre.y * scale, centre.z * scale);
    int largest = LargestOffset(mesh, centre, team);
    // Truncated offsets: the cube may fall short of the farthest vertices by under one unit.
    width = static_cast<float>(2 * largest);
}

void OctreeNode::Subdivide(std::vector<int> patches, const PatchGeometry& mesh) {
    patchCount = static_cast<int>(patches.size());
    if (IsLeafFor(patches.size())) {
        BuildPatchList(std::move(patches));
        return;
    }
    subdivided = true;
    std::array<std::vector<int>, 8> octantPatches = SortIntoOctants(patches, mesh, centre);
    // The children now hold the membership; this node keeps none of it.
    patches = std::vector<int>();
    for (int k = 0; k < 8; ++k) {
        CreateChild(std::move(octantPatches[k]), k, mesh);
    }
}

bool OctreeNode::IsLeafFor(std::size_t count) const {
    return static_cast<long long>(count) <= maxPatches || depth >= maxDepth;
}

void OctreeNode::CreateChild(std::vector<int> patches, int octant, const PatchGeometry& mesh) {
    AddChild(octant)->Subdivide(std::move(patches), mesh);
}

OctreeNode* OctreeNode::AddChild(int octant) {
    children[octant] = std::make_unique<OctreeNode>(*terrain, depth + 1);
    children[octant]->PlaceInParent(centre, width, octant);
    return children[octant].get();
}

void OctreeNode::PlaceInParent(const Vector3& parentCentre, float parentWidth, int octant) {
    width = parentWidth * 0.5f;
    float quarter = parentWidth * 0.25f;
    const OctantSides& sides = kOctants[octant];
    centre.Set(parentCentre.x + sides.x * quarter, parentCentre.y + sides.y * quarter,
               parentCentre.z + sides.z * quarter);
}

void OctreeNode::BuildPatchList(std::vector<int> patches) {
    subdivided = false;
    for (int& patch : patches) {
        patch *= 9;
    }
    patchList = std::move(patches);
}

void OctreeNode::UpdateDrawRoutine() {
    drawRoutine = RoutineFor(*terrain);
    if (subdivided) {
        for (const std::unique_ptr<OctreeNode>& child : children) {
            child->UpdateDrawRoutine();
        }
    }
}
