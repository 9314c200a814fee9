#pragma once

#include <cstdint>

// The geometry of the lod renderer's triangulation (terrain_lod.h), on the grid's points
// alone: the right triangles, their halves, where they lie against the grid, and which samples'
// splits make and follow which. Pure arithmetic, no GL and no samples.

// A grid point: a along x, b along z, in half patches from the mesh's first vertex.
struct GridPoint {
    int a, b;
};

GridPoint Middle(GridPoint p, GridPoint q);

// A right triangle of the triangulation: the right angle at `apex`, the long side from `left`
// to `right`, wound as the patch triangles are (their normals point up on flat ground).
// Splitting it at the middle m of its long side gives (m, apex, left) and (m, right, apex),
// wound the same way.
struct LodTriangle {
    GridPoint apex, left, right;
};

// Half 0 or half 1 of a triangle split at the middle of its long side.
LodTriangle HalfOf(const LodTriangle& t, std::uint32_t which);

// The root triangles of a square of side s, the first wound as in the rest of the walk.
void RootTriangles(int s, LodTriangle roots[2]);

// Where a triangle lies against the grid [0, width] x [0, height]: wholly on it, off it (at
// most touching it), or across its edge. A triangle beside a corner that only touches it there
// counts as across: it is split, which does no harm.
enum class Coverage { Inside, Outside, Across };

Coverage CoverageOf(const LodTriangle& t, int width, int height);

// The largest power of two that divides both coordinates of a point other than (0, 0): half
// the long side of the triangles its split divides.
int HalfSpan(GridPoint m);

// The triangles whose split adds point m: two, sharing the long side through m (one beyond
// the root square's edge); none for a corner of the root square.
int DiamondOf(GridPoint m, int rootSize, LodTriangle out[2]);

// The points whose splits come next below m's: the middles of the long sides of the
// triangles that m's split makes. None for the middle of a side of length 2.
int ChildrenOf(GridPoint m, GridPoint out[4]);

// The grid points of row b inside the triangle, sides included: from *first to *last. The
// sides run along the grid or its diagonals, so every crossing is a grid point.
void RowSpan(const LodTriangle& t, int b, int* first, int* last);

// The mesh triangles under a triangle of the triangulation that lie on the grid: as many as
// the grid cells it covers, twice over.
std::uint32_t MeshTrianglesUnder(const LodTriangle& t, int width, int height);

// The frame's walk hands the triangles `partDepth` halvings below the root triangles, its
// parts, to the thread team. The depth for a root square of side `rootSize`: even, with parts
// of at least 64 samples along their short sides, so that each is worth a thread's turn, and
// at most 2 << 8 of them, so that the walk above them is short.
int PartDepthFor(int rootSize);

// Part k of the parts `partDepth` halvings below the root triangles of a square of side
// `rootSize`, numbered by the halves taken to reach it (a bit for the root triangle first).
LodTriangle PartTriangle(int rootSize, int partDepth, std::uint32_t k);

// Where each part's stretch of the frame's index list starts, counted in triangles: part k at
// starts[k], with room for the mesh triangles of the grid [0, width] x [0, height] under it;
// starts[count] is the room of them all. `starts` holds (2 << partDepth) + 1 numbers.
void PartStarts(int rootSize, int partDepth, int width, int height, std::uint32_t* starts);
