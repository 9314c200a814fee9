/*
 * Works out the triangulation in integer arithmetic from grid points alone. Triangles are reached
 * from the two roots by repeated halving, while DiamondOf and ChildrenOf go the other way and
 * recover the triangles and following splits from a point's lowest set bit. Both rely on a root
 * side that is a power of two, which keeps every middle on a grid point. The part functions use
 * the same halving to cut the grid into numbered pieces.
 */
#include "terrain/lod_triangles.h"

#include <algorithm>
#include <climits>
#include <cstddef>

GridPoint Middle(GridPoint p, GridPoint q) {
    return {(p.a + q.a) / 2, (p.b + q.b) / 2};
}

LodTriangle HalfOf(const LodTriangle& t, std::uint32_t which) {
    // The root (4,0), (0,0), (4,4) splits at (2,2) into (2,2), (4,0), (0,0) and (2,2), (4,4),
    // (4,0). Triangles with short sides of 1 cannot be split, as their middle is not a grid point.
    GridPoint m = Middle(t.left, t.right);
    return which == 0 ? LodTriangle{m, t.apex, t.left} : LodTriangle{m, t.right, t.apex};
}

void RootTriangles(int s, LodTriangle roots[2]) {
    roots[0] = {{s, 0}, {0, 0}, {s, s}};
    roots[1] = {{0, s}, {s, s}, {0, 0}};
}

Coverage CoverageOf(const LodTriangle& t, int width, int height) {
    const GridPoint corners[3] = {t.apex, t.left, t.right};
    int inside = 0;
    int beyondRight = 0, beyondBottom = 0, beforeLeft = 0, beforeTop = 0;
    for (const GridPoint& p : corners) {
        inside += p.a >= 0 && p.a <= width && p.b >= 0 && p.b <= height ? 1 : 0;
        // A corner on the grid's edge counts as inside and as beyond, so a triangle that touches
        // the edge from outside still gets three and is Outside.
        beyondRight += p.a >= width ? 1 : 0;
        beyondBottom += p.b >= height ? 1 : 0;
        beforeLeft += p.a <= 0 ? 1 : 0;
        beforeTop += p.b <= 0 ? 1 : 0;
    }
    if (inside == 3) {
        return Coverage::Inside;
    }
    if (beyondRight == 3 || beyondBottom == 3 || beforeLeft == 3 || beforeTop == 3) {
        return Coverage::Outside;
    }
    return Coverage::Across;
}

int HalfSpan(GridPoint m) {
    int bits = m.a | m.b;
    // Keeps the lowest set bit of either coordinate: for (6,4) the bits 110 and 100 combine to
    // 110, which gives 2.
    return bits & -bits;
}

// A point with both coordinates odd multiples of g = HalfSpan(m) is the centre of a square of
// side 2g, halved along the diagonal that runs through the centre of the square of side 4g
// holding it; otherwise m is the middle of a side of length 2g, along x or z.
int DiamondOf(GridPoint m, int rootSize, LodTriangle out[2]) {
    int g = HalfSpan(m);
    if (g >= rootSize) {
        return 0;
    }
    // m's coordinates are multiples of g; an odd multiple has the bit g set.
    bool oddA = (m.a & g) != 0;
    bool oddB = (m.b & g) != 0;
    if (oddA && oddB) {
        int a0 = m.a - g;
        int b0 = m.b - g;
        int a1 = m.a + g;
        int b1 = m.b + g;
        // The diagonals alternate from square to square: for m = (1,1) the sum is 0 and the
        // diagonal runs (0,0) to (2,2); for m = (3,1) it is 2 and the diagonal runs (2,2) to
        // (4,0). Both pass through (2,2).
        bool mainDiagonal = ((a0 + b0) & (2 * g)) == 0;
        if (mainDiagonal) {
            out[0] = {{a1, b0}, {a0, b0}, {a1, b1}};
            out[1] = {{a0, b1}, {a1, b1}, {a0, b0}};
        } else {
            out[0] = {{a0, b0}, {a0, b1}, {a1, b0}};
            out[1] = {{a1, b1}, {a1, b0}, {a0, b1}};
        }
    } else if (oddB) {
        // The long side runs along z.
        out[0] = {{m.a - g, m.b}, {m.a, m.b + g}, {m.a, m.b - g}};
        out[1] = {{m.a + g, m.b}, {m.a, m.b - g}, {m.a, m.b + g}};
    } else {
        // The long side runs along x.
        out[0] = {{m.a, m.b - g}, {m.a - g, m.b}, {m.a + g, m.b}};
        out[1] = {{m.a, m.b + g}, {m.a + g, m.b}, {m.a - g, m.b}};
    }
    return 2;
}

// A centre leads to the middles of its square's sides, and a side's middle to the centres of the
// half-size squares around it. Points beyond the root square are returned too: (2,0) gives (1,-1),
// so callers must check the range.
int ChildrenOf(GridPoint m, GridPoint out[4]) {
    int g = HalfSpan(m);
    bool centre = (m.a & g) != 0 && (m.b & g) != 0;
    if (centre) {
        out[0] = {m.a - g, m.b};
        out[1] = {m.a + g, m.b};
        out[2] = {m.a, m.b - g};
        out[3] = {m.a, m.b + g};
        return 4;
    }
    if (g == 1) {
        return 0;
    }
    int h = g / 2;
    out[0] = {m.a - h, m.b - h};
    out[1] = {m.a + h, m.b - h};
    out[2] = {m.a - h, m.b + h};
    out[3] = {m.a + h, m.b + h};
    return 4;
}

void RowSpan(const LodTriangle& t, int b, int* first, int* last) {
    const GridPoint corners[3] = {t.apex, t.left, t.right};
    *first = INT_MAX;
    *last = INT_MIN;
    for (int k = 0; k < 3; ++k) {
        const GridPoint& p = corners[k];
        const GridPoint& q = corners[(k + 1) % 3];
        // A row that meets no side leaves *first above *last, an empty span.
        if (b < std::min(p.b, q.b) || b > std::max(p.b, q.b)) {
            continue;
        }
        // A level side has no single crossing, so both of its ends count.
        if (p.b == q.b) {
            *first = std::min({*first, p.a, q.a});
            *last = std::max({*last, p.a, q.a});
            continue;
        }
        // Along z or along a diagonal: a moves by 0 or 1 a row.
        int slope = q.a == p.a ? 0 : ((q.a > p.a) == (q.b > p.b) ? 1 : -1);
        int a = p.a + slope * (b - p.b);
        *first = std::min(*first, a);
        *last = std::max(*last, a);
    }
}

std::uint32_t MeshTrianglesUnder(const LodTriangle& t, int width, int height) {
    switch (CoverageOf(t, width, height)) {
    case Coverage::Outside:
        return 0;
    case Coverage::Inside: {
        // The cross product is twice the area, and each cell holds two mesh triangles, so its size
        // is the count: (4,0), (0,0), (4,4) gives 16 for 8 cells.
        long long cross = static_cast<long long>(t.left.a - t.apex.a) * (t.right.b - t.apex.b) -
                          static_cast<long long>(t.left.b - t.apex.b) * (t.right.a - t.apex.a);
        return static_cast<std::uint32_t>(cross < 0 ? -cross : cross);
    }
    case Coverage::Across:
        break;
    }
    // This ends at the latest with short sides of 1, since such a triangle lies in one cell,
    // either on the grid or beyond an edge.
    return MeshTrianglesUnder(HalfOf(t, 0), width, height) +
           MeshTrianglesUnder(HalfOf(t, 1), width, height);
}

int PartDepthFor(int rootSize) {
    constexpr int kPartSide = 64;
    constexpr int kMostPartDepth = 8;
    int depth = 0;
    // Two halvings halve the short side: a root of 256 passes at 128 and 64, stops at 32 and
    // returns 4, which makes 32 parts.
    while (depth + 2 <= kMostPartDepth && (rootSize >> (depth / 2 + 1)) >= kPartSide) {
        depth += 2;
    }
    return depth;
}

LodTriangle PartTriangle(int rootSize, int partDepth, std::uint32_t k) {
    LodTriangle roots[2];
    RootTriangles(rootSize, roots);
    // The top bit picks the root and the lower bits the halves, highest first: at depth 2, k = 6
    // (110) takes root 1, half 1, then half 0.
    LodTriangle t = roots[k >> partDepth];
    for (int level = partDepth - 1; level >= 0; --level) {
        t = HalfOf(t, (k >> level) & 1);
    }
    return t;
}

void PartStarts(int rootSize, int partDepth, int width, int height, std::uint32_t* starts) {
    std::size_t count = std::size_t{2} << partDepth;
    starts[0] = 0;
    for (std::size_t k = 0; k < count; ++k) {
        LodTriangle t = PartTriangle(rootSize, partDepth, static_cast<std::uint32_t>(k));
        // A part wholly off the grid adds 0, so its range is empty.
        starts[k + 1] = starts[k] + MeshTrianglesUnder(t, width, height);
    }
}
