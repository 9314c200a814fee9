#pragma once

#include "view/vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>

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

// Patches per octant of a node's split.
using OctantCounts = std::array<std::size_t, 8>;

// The box around a patch's nine vertices: the least and the largest coordinate on each axis,
// x, y and z.
struct PatchBounds {
    float least[3];
    float largest[3];
};

// The mesh as the octree build sees it: the vertices, nine a patch, and each patch's box (or
// null, when there was no memory for the boxes: every patch is then tested vertex by vertex).
struct PatchGeometry {
    const Vector3* vertices;
    const PatchBounds* bounds;
};

// The boxes of `count` patches from patch `first` on, written to `bounds` in patch order.
void MeasurePatchBounds(const Vector3* vertices, std::size_t first, std::size_t count,
                        PatchBounds* bounds);

// For each of `count` patches (numbers in `patches`), the octants that one of its nine
// vertices falls into around `centre`, as a bit set over octant numbers written to
// `octants`; every patch is also counted in `counts` once per octant it enters. Most patches
// are told by their box alone; only those whose box reaches across two or three of the
// centre's planes have their vertices tested one by one.
void ClassifyPatches(const int* patches, std::size_t count, const PatchGeometry& mesh,
                     const Vector3& centre, std::uint8_t* octants, OctantCounts* counts);

// Writes each of `count` patches, in their order, at the next place of every octant list its
// bit set names: `cursors[k]` is where octant k's next patch goes, and moves on past it.
void ScatterPatches(const int* patches, std::size_t count, const std::uint8_t* octants,
                    std::array<int*, 8>* cursors);
