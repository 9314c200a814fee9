/*
 * Checks the integer geometry of the right-triangle halving in two ways: against small tables
 * worked out by hand, and against properties that must hold over whole triangulations. Triangles
 * and points are compared through their text, so corner order counts and a failure prints
 * coordinates. Triangulation builds its triangles from RootTriangles and HalfOf, and the halving
 * and diamond tests walk them; the tests of children and of part sizes instead compute their
 * expected values independently, from a diamond's halves and from clipped areas. HalfOf and
 * RootTriangles are therefore the base: when their own test fails, read that failure first.
 */
#include "terrain/lod_triangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The lod renderer's triangulation on the grid's points alone: no samples, no GL.

namespace {

std::string Text(GridPoint p) {
    return "(" + std::to_string(p.a) + ", " + std::to_string(p.b) + ")";
}

// The corners are written in the order apex, left, right, so two triangles have equal text only
// when the same corners hold the same roles. The same triangle listed from another corner counts
// as different.
std::string Text(const LodTriangle& t) {
    return Text(t.apex) + " " + Text(t.left) + " " + Text(t.right);
}

// The points in order, as text, for comparisons that show both lists.
std::vector<std::string> SortedTexts(std::vector<GridPoint> points) {
    // The order is by b and then a, which is total over distinct points, so two lists with the
    // same points give the same texts whatever order they came in. Duplicates stay, so a point
    // listed twice still shows up.
    std::sort(points.begin(), points.end(),
              [](GridPoint p, GridPoint q) { return p.b != q.b ? p.b < q.b : p.a < q.a; });
    std::vector<std::string> texts;
    for (GridPoint p : points) {
        texts.push_back(Text(p));
    }
    return texts;
}

// Twice the triangle's area, signed by its winding in (a, b): every triangle of the
// triangulation is wound as the root triangles are, negative.
long long TwiceSignedArea(const LodTriangle& t) {
    // The cast widens each product before it is multiplied; only the coordinate differences are
    // taken in int. For the first root of side 4, apex (4, 0), left (0, 0), right (4, 4), this
    // gives -4 * 4 - 0 * 0 = -16, twice the area of 8.
    return static_cast<long long>(t.left.a - t.apex.a) * (t.right.b - t.apex.b) -
           static_cast<long long>(t.left.b - t.apex.b) * (t.right.a - t.apex.a);
}

// Every triangle of the triangulation of a root square of side `rootSize` down to those whose
// long side is 2 long, the root triangles first.
std::vector<LodTriangle> Triangulation(int rootSize) {
    LodTriangle roots[2];
    RootTriangles(rootSize, roots);
    std::vector<LodTriangle> all = {roots[0], roots[1]};
    // The list is also the work queue: halves appended here are reached later by the same loop.
    // Indexing, and the copy of the triangle below, are needed because push_back may move the
    // elements.
    for (std::size_t n = 0; n < all.size(); ++n) {
        LodTriangle t = all[n];
        // The sum of both extents is the length of a side along an axis, but twice the square's
        // side for a diagonal. For a root of side 4 the sums by level are 8, 4, 4, 2, which gives
        // 2 + 4 + 8 + 16 = 30 triangles. Stopping at 2 leaves every listed triangle with a long
        // side whose middle is a grid point.
        if (std::abs(t.left.a - t.right.a) + std::abs(t.left.b - t.right.b) > 2) {
            all.push_back(HalfOf(t, 0));
            all.push_back(HalfOf(t, 1));
        }
    }
    return all;
}

TEST(LodTrianglesTest, HalvesSplitTheLongSideAtItsMiddleWoundAsTheirParent) {
    struct Case {
        const char* name;
        LodTriangle parent;
        LodTriangle half0;
        LodTriangle half1;
    };
    // The pattern in each row: half 0 is (middle, old apex, old left) and half 1 is (middle, old
    // right, old apex). The first two rows must stay the roots of side 4, because they are
    // compared with RootTriangles below.
    const Case cases[] = {
        {"first root",
         {{4, 0}, {0, 0}, {4, 4}},
         {{2, 2}, {4, 0}, {0, 0}},
         {{2, 2}, {4, 4}, {4, 0}}},
        {"second root",
         {{0, 4}, {4, 4}, {0, 0}},
         {{2, 2}, {0, 4}, {4, 4}},
         {{2, 2}, {0, 0}, {0, 4}}},
        {"long side along x",
         {{2, 2}, {4, 0}, {0, 0}},
         {{2, 0}, {2, 2}, {4, 0}},
         {{2, 0}, {0, 0}, {2, 2}}},
        {"long side along z",
         {{2, 2}, {0, 0}, {0, 4}},
         {{0, 2}, {2, 2}, {0, 0}},
         {{0, 2}, {0, 4}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(HalfOf(c.parent, 0)), Text(c.half0));
        EXPECT_EQ(Text(HalfOf(c.parent, 1)), Text(c.half1));
    }
    LodTriangle roots[2];
    RootTriangles(4, roots);
    EXPECT_EQ(Text(roots[0]), Text(cases[0].parent));
    EXPECT_EQ(Text(roots[1]), Text(cases[1].parent));
    // Down the whole triangulation: each half is a right triangle with its right angle at the
    // apex, half its parent's area, wound the same way.
    for (const LodTriangle& t : Triangulation(32)) {
        SCOPED_TRACE(Text(t));
        for (std::uint32_t which : {0u, 1u}) {
            LodTriangle h = HalfOf(t, which);
            // The areas are signed, so this one equality checks both the size and the winding of
            // the half: a parent of -16 needs halves of -8 each.
            EXPECT_EQ(2 * TwiceSignedArea(h), TwiceSignedArea(t));
            // The two terms add up to the dot product of the legs leaving the apex, which is zero
            // when they are perpendicular.
            int legA = (h.left.a - h.apex.a) * (h.right.a - h.apex.a);
            int legB = (h.left.b - h.apex.b) * (h.right.b - h.apex.b);
            EXPECT_EQ(legA + legB, 0) << "no right angle at the apex of " << Text(h);
        }
        EXPECT_LT(TwiceSignedArea(t), 0);
    }
}

TEST(LodTrianglesTest, ASplitPointsDiamondIsTheTwoTrianglesSharingItsLongSide) {
    struct Case {
        const char* name;
        GridPoint m;
        int rootSize;
        int count;
        LodTriangle diamond[2];
    };
    // The order of the pair is part of what is checked. A triangle beyond the square's edge is
    // still counted, so a point on an edge gives 2, while a corner of the square, which is the
    // middle of no long side, gives 0.
    const Case cases[] = {
        {"the root square's centre: the root triangles",
         {2, 2},
         4,
         2,
         {{{4, 0}, {0, 0}, {4, 4}}, {{0, 4}, {4, 4}, {0, 0}}}},
        {"a side along x on the square's edge: one half beyond it",
         {2, 0},
         4,
         2,
         {{{2, -2}, {0, 0}, {4, 0}}, {{2, 2}, {4, 0}, {0, 0}}}},
        {"a side along z on the square's edge",
         {0, 2},
         4,
         2,
         {{{-2, 2}, {0, 4}, {0, 0}}, {{2, 2}, {0, 0}, {0, 4}}}},
        {"a centre on the other diagonal",
         {3, 1},
         4,
         2,
         {{{2, 0}, {2, 2}, {4, 0}}, {{4, 2}, {4, 0}, {2, 2}}}},
        {"a corner of the root square", {4, 4}, 4, 0, {}},
        {"the square's far corner on a larger grid", {0, 8}, 8, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LodTriangle out[2];
        // A wrong count ends the test here, before the loop could read entries of the array that
        // were not filled.
        ASSERT_EQ(DiamondOf(c.m, c.rootSize, out), c.count);
        for (int k = 0; k < c.count; ++k) {
            EXPECT_EQ(Text(out[k]), Text(c.diamond[k]));
        }
    }
    // Every triangle that is split is one of its split point's diamond, the other one sharing
    // its long side the other way round, so that the two split together and leave no crack.
    const int rootSize = 32;
    for (const LodTriangle& t : Triangulation(rootSize)) {
        SCOPED_TRACE(Text(t));
        GridPoint m = Middle(t.left, t.right);
        // For the long side from (0, 0) to (4, 4) the middle is (2, 2) and the larger extent 4, so
        // HalfSpan must be 2. It is also 2 for the side from (0, 0) to (4, 0): the measure is the
        // extent along an axis, not the diagonal's length.
        EXPECT_EQ(HalfSpan(m) * 2,
                  std::max(std::abs(t.left.a - t.right.a), std::abs(t.left.b - t.right.b)));
        LodTriangle out[2];
        ASSERT_EQ(DiamondOf(m, rootSize, out), 2);
        // The triangle may be either entry of the pair. Index 1 is only assumed when the first
        // does not match, and the assertion that follows confirms it.
        int own = Text(out[0]) == Text(t) ? 0 : 1;
        ASSERT_EQ(Text(out[own]), Text(t)) << "the other: " << Text(out[1 - own]);
        const LodTriangle& other = out[1 - own];
        // Both triangles are wound the same way and lie on opposite sides of the shared side, so
        // they must run along it in opposite directions.
        EXPECT_EQ(Text(other.left), Text(t.right));
        EXPECT_EQ(Text(other.right), Text(t.left));
    }
}

TEST(LodTrianglesTest, ASplitPointsChildrenAreTheMiddlesOfItsHalvesLongSides) {
    struct Case {
        const char* name;
        GridPoint m;
        std::vector<GridPoint> children;
    };
    // The order of the children is checked here, unlike in the sweep below. ChildrenOf is given no
    // root size, so points outside a square, such as (1, -1), are listed too.
    const std::vector<Case> cases = {
        {"centre of a square of side 4", {2, 2}, {{0, 2}, {4, 2}, {2, 0}, {2, 4}}},
        {"middle of a side of length 4 along x", {2, 0}, {{1, -1}, {3, -1}, {1, 1}, {3, 1}}},
        {"middle of a side of length 4 along z", {4, 2}, {{3, 1}, {5, 1}, {3, 3}, {5, 3}}},
        {"centre of a square of side 2", {1, 1}, {{0, 1}, {2, 1}, {1, 0}, {1, 2}}},
        {"middle of a side of length 2: the finest split", {1, 0}, {}},
        {"middle of a side of length 2 along z", {2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridPoint out[4];
        int count = ChildrenOf(c.m, out);
        ASSERT_EQ(static_cast<std::size_t>(count), c.children.size());
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(Text(out[k]), Text(c.children[k]));
        }
    }
    // Against the halves of its diamond, for every split point of a square of side 16.
    const int rootSize = 16;
    for (int b = 0; b <= rootSize; ++b) {
        for (int a = 0; a <= rootSize; ++a) {
            GridPoint m{a, b};
            LodTriangle diamond[2];
            // The origin is skipped before DiamondOf is called on it; other points that split
            // nothing are skipped by its count of 0. Past this line both diamond entries are read,
            // so any other count has to be 2.
            if ((a == 0 && b == 0) || DiamondOf(m, rootSize, diamond) == 0) {
                continue;
            }
            SCOPED_TRACE(Text(m));
            std::vector<GridPoint> expected;
            for (const LodTriangle& t : diamond) {
                for (std::uint32_t which : {0u, 1u}) {
                    // Whole-number middles are found by parity. For m = (1, 0) a half has its long
                    // side from (1, 1) to (0, 0), whose sums are odd, so it adds no child. Odd
                    // negative sums leave a remainder of -1, which is not 0 either, so points
                    // beyond the square are judged rightly.
                    LodTriangle h = HalfOf(t, which);
                    // The halves of the finest splits are the mesh's own triangles.
                    if ((h.left.a + h.right.a) % 2 == 0 && (h.left.b + h.right.b) % 2 == 0) {
                        expected.push_back(Middle(h.left, h.right));
                    }
                }
            }
            GridPoint out[4];
            std::vector<GridPoint> children(out, out + ChildrenOf(m, out));
            // The halves come in diamond order and ChildrenOf has its own, so both lists are
            // sorted first.
            EXPECT_EQ(SortedTexts(children), SortedTexts(expected));
        }
    }
}

TEST(LodTrianglesTest, CoverageSaysWhetherATriangleLiesOnTheGridOffItOrAcrossItsEdge) {
    struct Case {
        const char* name;
        LodTriangle t;
        int width;
        int height;
        Coverage coverage;
    };
    // Touching the far edge from beyond is Outside. The last row is the exception to know: its
    // long side meets the grid only at (4, 4), yet the answer is Across, as the ranges 2 to 6 and
    // 0 to 4 overlap on both axes. Across is thus no proof of shared area.
    const Case cases[] = {
        {"on the grid, corners on its edges", {{4, 0}, {0, 0}, {4, 4}}, 4, 4, Coverage::Inside},
        {"across the far edge along z", {{4, 0}, {0, 0}, {4, 4}}, 4, 3, Coverage::Across},
        {"across the far edge along x", {{0, 4}, {4, 4}, {0, 0}}, 3, 4, Coverage::Across},
        {"beyond the far edge along x, touching it",
         {{6, 2}, {4, 0}, {4, 4}},
         4,
         4,
         Coverage::Outside},
        {"beyond the far edge along z, touching it",
         {{4, 6}, {2, 4}, {6, 4}},
         8,
         4,
         Coverage::Outside},
        {"before the first row", {{2, -2}, {0, 0}, {4, 0}}, 8, 8, Coverage::Outside},
        {"before the first column", {{-2, 2}, {0, 4}, {0, 0}}, 8, 8, Coverage::Outside},
        {"beside a corner, touching it only there",
         {{6, 6}, {2, 6}, {6, 2}},
         4,
         4,
         Coverage::Across},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoverageOf(c.t, c.width, c.height), c.coverage);
    }
}

// The area of a triangle within [0, width] x [0, height]: the triangle clipped by the four
// sides in turn.
double AreaOnGrid(const LodTriangle& t, int width, int height) {
    struct P {
        double a, b;
    };
    std::vector<P> polygon = {{static_cast<double>(t.apex.a), static_cast<double>(t.apex.b)},
                              {static_cast<double>(t.left.a), static_cast<double>(t.left.b)},
                              {static_cast<double>(t.right.a), static_cast<double>(t.right.b)}};
    // Each side as: inside where sign x (coordinate - limit) >= 0.
    struct Side {
        bool alongA;
        double limit;
        double sign;
    };
    const Side sides[] = {{true, 0.0, 1.0},
                          {true, static_cast<double>(width), -1.0},
                          {false, 0.0, 1.0},
                          {false, static_cast<double>(height), -1.0}};
    for (const Side& side : sides) {
        // Despite its name this returns a signed distance, not a yes or no: positive within the
        // side, zero on it, negative beyond.
        auto inside = [&](P p) { return side.sign * ((side.alongA ? p.a : p.b) - side.limit); };
        std::vector<P> clipped;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            P p = polygon[k];
            P q = polygon[(k + 1) % polygon.size()];
            double dp = inside(p);
            double dq = inside(q);
            if (dp >= 0.0) {
                clipped.push_back(p);
            }
            // Exactly one end is beyond the side, so dp - dq cannot be zero. With width 4, going
            // from a = 2 to a = 6 gives dp = 2, dq = -2 and s = 0.5, which puts the new corner at
            // a = 4. An end lying on the side may be added twice, which adds no area.
            if ((dp < 0.0) != (dq < 0.0)) {
                double s = dp / (dp - dq);
                clipped.push_back({p.a + s * (q.a - p.a), p.b + s * (q.b - p.b)});
            }
        }
        polygon = clipped;
    }
    // The shoelace sum; its absolute value drops the winding. A polygon clipped away completely
    // has no corners, so the loop is skipped and the area is 0.
    double twice = 0.0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        P p = polygon[k];
        P q = polygon[(k + 1) % polygon.size()];
        twice += p.a * q.b - q.a * p.b;
    }
    return std::abs(twice) / 2.0;
}

TEST(LodTrianglesTest, PartsGetRoomForTheMeshTrianglesUnderThemInTheirOrder) {
    struct Depth {
        int rootSize;
        int partDepth;
    };
    // Parts of at least 64 samples along their short sides, at most 2 << 8 of them.
    const Depth depths[] = {{1, 0},   {64, 0},   {128, 2},  {256, 4},
                            {512, 6}, {1024, 8}, {4096, 8}, {65536, 8}};
    // Two halvings cut a part's short side in half: 512 at depth 6 gives 512 / 8 = 64. At 4096 the
    // depth stays at 8 and the parts grow to 256 instead.
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.rootSize);
        EXPECT_EQ(PartDepthFor(d.rootSize), d.partDepth);
    }

    struct Case {
        const char* name;
        int rootSize;
        int partDepth;
        int width;
        int height;
        std::vector<std::uint32_t> starts;
    };
    // The starts are running sums with the total last, and a part off the grid repeats its
    // neighbour's start. In the second row the first root covers an area of 6 on the 4 x 2 grid
    // and the second 2, hence 0, 12, 16.
    const std::vector<Case> cases = {
        {"the root square is the grid", 4, 0, 4, 4, {0, 16, 32}},
        {"a grid half as high as the square", 4, 0, 4, 2, {0, 12, 16}},
        {"a grid half as wide as the square", 4, 0, 2, 4, {0, 4, 16}},
        {"four parts of a 3 x 3 grid", 4, 1, 3, 3, {0, 7, 9, 11, 18}},
        {"eight parts of a grid of one row of cells",
         8,
         2,
         8,
         1,
         {0, 7, 14, 14, 15, 15, 15, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler occurs in no expected list, so an entry PartStarts leaves unwritten, the
        // leading 0 included, fails the comparison.
        std::vector<std::uint32_t> starts((std::size_t{2} << c.partDepth) + 1, 12345u);
        PartStarts(c.rootSize, c.partDepth, c.width, c.height, starts.data());
        EXPECT_EQ(starts, c.starts);
    }

    // Against the area of each part on the grid, two mesh triangles a grid cell, for grids of
    // every shape within their root squares.
    for (int rootSize : {8, 16, 64}) {
        int partDepth = rootSize == 64 ? 4 : 2;
        std::size_t count = std::size_t{2} << partDepth;
        for (int width : {1, rootSize / 2 + 1, rootSize - 1, rootSize}) {
            for (int height : {1, rootSize / 4 + 3, rootSize}) {
                SCOPED_TRACE(std::to_string(rootSize) + ": " + std::to_string(width) + " x " +
                             std::to_string(height));
                std::vector<std::uint32_t> starts(count + 1);
                PartStarts(rootSize, partDepth, width, height, starts.data());
                for (std::size_t k = 0; k < count; ++k) {
                    LodTriangle part =
                        PartTriangle(rootSize, partDepth, static_cast<std::uint32_t>(k));
                    // Parts and grid edges cut cells only along their sides or diagonals, so twice
                    // the area is a whole number and the 0.5 merely guards the conversion against
                    // rounding down. Part 0 of the 3 x 3 grid above has area 3.5, hence 7
                    // triangles.
                    EXPECT_EQ(
                        starts[k + 1] - starts[k],
                        static_cast<std::uint32_t>(2.0 * AreaOnGrid(part, width, height) + 0.5))
                        << "part " << k << ": " << Text(part);
                }
                EXPECT_EQ(starts[count], static_cast<std::uint32_t>(2 * width * height));
            }
        }
    }
}

TEST(LodTrianglesTest, PartsAreNumberedByTheHalvesTakenToReachThem) {
    LodTriangle roots[2];
    RootTriangles(8, roots);
    EXPECT_EQ(Text(PartTriangle(8, 0, 0)), Text(roots[0]));
    EXPECT_EQ(Text(PartTriangle(8, 0, 1)), Text(roots[1]));
    // Bit 2 picks the root, bit 1 the first half, bit 0 the second.
    EXPECT_EQ(Text(PartTriangle(8, 2, 0)), Text(HalfOf(HalfOf(roots[0], 0), 0)));
    EXPECT_EQ(Text(PartTriangle(8, 2, 1)), Text(HalfOf(HalfOf(roots[0], 0), 1)));
    EXPECT_EQ(Text(PartTriangle(8, 2, 2)), Text(HalfOf(HalfOf(roots[0], 1), 0)));
    // 6 is 110 in binary: the second root, then its half 1, then half 0 of that.
    EXPECT_EQ(Text(PartTriangle(8, 2, 6)), Text(HalfOf(HalfOf(roots[1], 1), 0)));
}

TEST(LodTrianglesTest, ARowSpanRunsBetweenTheTrianglesSidesOnThatRow) {
    struct Case {
        const char* name;
        LodTriangle t;
        int row;
        int first;
        int last;
    };
    // Both ends are included, so a row through a single corner has first equal to last. Rows may
    // be negative, for triangles before the grid. In the fifth case, row 3 runs from the long side
    // at a = 0 to the leg from (2, 2) to (0, 4), which it meets at a = 1.
    const Case cases[] = {
        {"the first root's first row", {{4, 0}, {0, 0}, {4, 4}}, 0, 0, 4},
        {"the first root's middle row", {{4, 0}, {0, 0}, {4, 4}}, 2, 2, 4},
        {"the first root's last row: its corner", {{4, 0}, {0, 0}, {4, 4}}, 4, 4, 4},
        {"the second root's middle row", {{0, 4}, {4, 4}, {0, 0}}, 1, 0, 1},
        {"a half with its long side along z", {{2, 2}, {0, 0}, {0, 4}}, 3, 0, 1},
        {"a half with its long side along x, at its apex", {{2, -2}, {0, 0}, {4, 0}}, -2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int first = 0;
        int last = 0;
        RowSpan(c.t, c.row, &first, &last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace
