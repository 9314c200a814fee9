#include "terrain/octree_node.h"

#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_texture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

// The side of the parent's centre that each octant takes along x, y and z: -1 for the
// inclusive test "at most the centre", +1 for "at least the centre". The same signs move the
// child's centre a quarter of the parent's width away. Upper half (y above) first; within a
// half (-x, +z), (-x, -z), (+x, -z), (+x, +z).
struct OctantSides {
    float x;
    float y;
    float z;
};
constexpr OctantSides kOctants[8] = {{-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},
                                     {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}};

// The octants, as a bit set over octant numbers, that take `side` of the centre along one
// axis (0 for x, 1 for y, 2 for z).
constexpr unsigned OctantsOnSide(int axis, float side) {
    unsigned octants = 0;
    for (int k = 0; k < 8; ++k) {
        const OctantSides& sides = kOctants[k];
        float octantSide = axis == 0 ? sides.x : axis == 1 ? sides.y : sides.z;
        if (octantSide == side) {
            octants |= 1u << k;
        }
    }
    return octants;
}

// Per axis, the octants on the low side of the centre and those on the high side.
struct AxisOctants {
    unsigned low;
    unsigned high;
};
constexpr AxisOctants kAxisOctants[3] = {{OctantsOnSide(0, -1), OctantsOnSide(0, 1)},
                                         {OctantsOnSide(1, -1), OctantsOnSide(1, 1)},
                                         {OctantsOnSide(2, -1), OctantsOnSide(2, 1)}};

// The octants whose test along one axis a coordinate passes: both sides when it lies on the
// dividing plane.
unsigned OctantsAlong(float value, float centre, const AxisOctants& axis) {
    return (value <= centre ? axis.low : 0u) | (value >= centre ? axis.high : 0u);
}

// Bit k is set when the vertex passes all three tests of octant k.
unsigned OctantsOfVertex(const Vector3& vertex, const Vector3& centre) {
    return OctantsAlong(vertex.x, centre.x, kAxisOctants[0]) &
           OctantsAlong(vertex.y, centre.y, kAxisOctants[1]) &
           OctantsAlong(vertex.z, centre.z, kAxisOctants[2]);
}

// A patch enters every octant that one of its nine vertices falls into.
unsigned OctantsOfPatch(const Vector3* patchVertices, const Vector3& centre) {
    unsigned octants = 0;
    for (int q = 0; q < 9; ++q) {
        octants |= OctantsOfVertex(patchVertices[q], centre);
    }
    return octants;
}

// The patches of each octant, ascending like `patches`, each list allocated at its exact size.
std::array<std::vector<int>, 8> SortIntoOctants(const std::vector<int>& patches,
                                                const Vector3* mesh, const Vector3& centre) {
    std::vector<std::uint8_t> octantsOfPatch(patches.size());
    std::array<std::size_t, 8> counts{};
    for (std::size_t n = 0; n < patches.size(); ++n) {
        octantsOfPatch[n] = static_cast<std::uint8_t>(
            OctantsOfPatch(mesh + static_cast<std::size_t>(patches[n]) * 9, centre));
        for (int k = 0; k < 8; ++k) {
            counts[k] += (octantsOfPatch[n] >> k) & 1u;
        }
    }
    std::array<std::vector<int>, 8> lists;
    for (int k = 0; k < 8; ++k) {
        lists[k].reserve(counts[k]);
    }
    for (std::size_t n = 0; n < patches.size(); ++n) {
        for (int k = 0; k < 8; ++k) {
            if ((octantsOfPatch[n] >> k) & 1u) {
                lists[k].push_back(patches[n]);
            }
        }
    }
    return lists;
}

DrawRoutine RoutineFor(const Terrain& terrain) {
    return terrain.textured ? DrawPatchesTextured : DrawPatchesPlain;
}

int TruncatedDistance(float value, float centre) {
    return std::abs(static_cast<int>(value - centre));
}

} // namespace

OctreeNode::OctreeNode(const Terrain& terrain, int depth)
    : depth(depth), terrain(&terrain), drawRoutine(RoutineFor(terrain)) {}

bool OctreeNode::BuildRoot() {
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
    ComputeBoundingCube();
    Subdivide(std::move(everyPatch));
    // The terrain is untextured while it loads; applying the texture switches the routines.
    drawRoutine = DrawPatchesPlain;
    return true;
}

void OctreeNode::ComputeBoundingCube() {
    const std::vector<Vector3>& mesh = terrain->vertices;
    if (mesh.empty() || patchCount <= 0) {
        return;
    }
    // Summed in array order in single precision, then scaled once: the tree's shape depends
    // on the exact centre.
    for (const Vector3& vertex : mesh) {
        centre = centre + vertex;
    }
    float scale = 1.0f / static_cast<float>(9 * patchCount);
    centre.Set(centre.x * scale, centre.y * scale, centre.z * scale);
    int largest = 0;
    for (const Vector3& vertex : mesh) {
        largest = std::max({largest, TruncatedDistance(vertex.x, centre.x),
                            TruncatedDistance(vertex.y, centre.y),
                            TruncatedDistance(vertex.z, centre.z)});
    }
    // Truncated offsets: the cube may fall short of the farthest vertices by under one unit.
    width = static_cast<float>(2 * largest);
}

void OctreeNode::Subdivide(std::vector<int> patches) {
    patchCount = static_cast<int>(patches.size());
    if (patchCount <= maxPatches || depth >= maxDepth) {
        BuildPatchList(std::move(patches));
        return;
    }
    subdivided = true;
    std::array<std::vector<int>, 8> octantPatches =
        SortIntoOctants(patches, terrain->vertices.data(), centre);
    // The children now hold the membership; this node keeps none of it.
    patches = std::vector<int>();
    for (int k = 0; k < 8; ++k) {
        CreateChild(std::move(octantPatches[k]), k);
    }
}

void OctreeNode::CreateChild(std::vector<int> patches, int octant) {
    children[octant] = std::make_unique<OctreeNode>(*terrain, depth + 1);
    children[octant]->PlaceInParent(centre, width, octant);
    children[octant]->Subdivide(std::move(patches));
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
