#include "terrain/lod_bounds.h"

#include "terrain/lod_triangles.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_texture.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

// The error of a split that crosses the grid's edge: it is always made.
constexpr float kAlwaysSplit = std::numeric_limits<float>::infinity();
// Splits of sides up to twice this long have their error measured at every sample; longer
// ones have it bounded from the splits below. Seen whole from above, a million-patch map's
// triangles at 1 pixel halve sides of 16 to 128 samples, where the bound from below (each
// level's own distance added to the largest below) would make them split a level or two
// early: measured exactly up to 64 they take a third fewer triangles, for about a tenth more
// build time.
constexpr int kExactHalfSpan = 64;

// The mesh vertex behind grid point (a, b), taken from the patch that starts there; the last
// patch of a row or column also gives the grid's last point.
Vector3 MeshVertex(const Terrain& terrain, int a, int b, int* i, int* j, int* r, int* c) {
    *j = std::min(a / 2, terrain.patchesAcross - 1);
    *i = std::min(b / 2, terrain.patchesDown - 1);
    *c = a - 2 * *j;
    *r = b - 2 * *i;
    return terrain.PatchVertex(*i, *j, 3 * *r + *c);
}

// The plane y = y0 + gx (x - x0) + gz (z - z0) through three vertices; flat at the first
// vertex's height for a triangle with no area seen from above.
struct Plane {
    float x0, y0, z0, gx, gz;

    Plane(const LodVertex& p0, const LodVertex& p1, const LodVertex& p2)
        : x0(p0.x), y0(p0.y), z0(p0.z), gx(0.0f), gz(0.0f) {
        float det = (p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z);
        if (std::fabs(det) < 1e-6f) {
            return;
        }
        gx = ((p1.y - p0.y) * (p2.z - p0.z) - (p2.y - p0.y) * (p1.z - p0.z)) / det;
        gz = ((p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x)) / det;
    }
};

struct Grid {
    const TerrainLod* lod;

    const LodVertex& At(GridPoint p) const { return lod->vertices[lod->SampleIndex(p.a, p.b)]; }
};

// The largest vertical distance between the triangle and the mesh samples it covers.
float TriangleError(const Grid& grid, const LodTriangle& t) {
    Plane plane(grid.At(t.apex), grid.At(t.left), grid.At(t.right));
    int firstRow = std::min({t.apex.b, t.left.b, t.right.b});
    int lastRow = std::max({t.apex.b, t.left.b, t.right.b});
    float error = 0.0f;
    for (int b = firstRow; b <= lastRow; ++b) {
        int first = 0;
        int last = 0;
        RowSpan(t, b, &first, &last);
        float base = plane.y0 + plane.gz * (grid.lod->rowZ[b] - plane.z0) - plane.gx * plane.x0;
        // Four running maxima, so that the samples need not wait on each other.
        float most[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int a = first;
        for (; a + 3 <= last; a += 4) {
            for (int k = 0; k < 4; ++k) {
                const LodVertex& p = grid.At({a + k, b});
                most[k] = std::max(most[k], std::fabs(p.y - (base + plane.gx * p.x)));
            }
        }
        for (; a <= last; ++a) {
            const LodVertex& p = grid.At({a, b});
            most[0] = std::max(most[0], std::fabs(p.y - (base + plane.gx * p.x)));
        }
        error = std::max({error, most[0], most[1], most[2], most[3]});
    }
    return error;
}

// The vertical distance of a vertex from the triangle's plane.
float DistanceFromPlane(const Grid& grid, const LodTriangle& t, const LodVertex& p) {
    Plane plane(grid.At(t.apex), grid.At(t.left), grid.At(t.right));
    return std::fabs(p.y - (plane.y0 + plane.gx * (p.x - plane.x0) + plane.gz * (p.z - plane.z0)));
}

float SquaredDistance(const LodVertex& p, const LodVertex& q) {
    float dx = p.x - q.x;
    float dy = p.y - q.y;
    float dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

// What a build needs to measure the samples.
struct Measure {
    TerrainLod* lod;
    int width;
    int height;

    bool OnGrid(GridPoint p) const { return p.a >= 0 && p.a <= width && p.b >= 0 && p.b <= height; }

    // What a grid point adds to the region of a split: nodata or a valid sample.
    std::uint8_t HeldBy(GridPoint p) const {
        return (lod->nodataFlags[lod->SampleIndex(p.a, p.b)] & TerrainLod::kIsNodata) != 0
                   ? TerrainLod::kRegionHoldsNodata
                   : TerrainLod::kRegionHoldsValid;
    }

    // Notes what the region of m's split holds, from the points and the children's regions
    // `held` gives; a region of both nodata and valid samples makes the split always happen.
    void NoteRegion(GridPoint m, std::uint8_t held, float* error) const {
        std::uint8_t& flags = lod->nodataFlags[lod->SampleIndex(m.a, m.b)];
        flags |= held | HeldBy(m);
        constexpr std::uint8_t kBoth =
            TerrainLod::kRegionHoldsNodata | TerrainLod::kRegionHoldsValid;
        if ((flags & kBoth) == kBoth) {
            *error = kAlwaysSplit;
        }
    }

    // What the children's regions hold, as NoteRegion takes it.
    std::uint8_t HeldBelow(const GridPoint* children, int count) const {
        std::uint8_t held = 0;
        for (int k = 0; k < count; ++k) {
            if (OnGrid(children[k])) {
                held |= lod->nodataFlags[lod->SampleIndex(children[k].a, children[k].b)] &
                        (TerrainLod::kRegionHoldsNodata | TerrainLod::kRegionHoldsValid);
            }
        }
        return held;
    }

    // The sample's own error and sphere from the triangles its split divides, then those of
    // the splits below it, measured before.
    // The middle of a side of length 2: the triangles it splits hold no other sample but
    // their corners, so its error is its own distance from that side.
    void FinestSample(GridPoint m, bool alongX) const {
        Grid grid{lod};
        const LodVertex& centre = grid.At(m);
        GridPoint ends[2] = {{m.a - 1, m.b}, {m.a + 1, m.b}};
        GridPoint apexes[2] = {{m.a, m.b - 1}, {m.a, m.b + 1}};
        if (!alongX) {
            std::swap(ends, apexes);
        }
        const LodVertex& p = grid.At(ends[0]);
        const LodVertex& q = grid.At(ends[1]);
        float along = alongX ? (centre.x - p.x) / (q.x - p.x) : (centre.z - p.z) / (q.z - p.z);
        float error = std::fabs(centre.y - (p.y + along * (q.y - p.y)));
        float reach = std::max(SquaredDistance(centre, p), SquaredDistance(centre, q));
        std::uint8_t held = 0;
        for (const GridPoint& apex : apexes) {
            if (OnGrid(apex)) {
                reach = std::max(reach, SquaredDistance(centre, grid.At(apex)));
                held |= lod->nodataFlags ? HeldBy(apex) : 0;
            }
        }
        if (lod->nodataFlags) {
            NoteRegion(m, held | HeldBy(ends[0]) | HeldBy(ends[1]), &error);
        }
        lod->bounds[lod->SampleIndex(m.a, m.b)] =
            TerrainLod::Bound{centre.y, error, std::sqrt(reach)};
    }

    // The sample's error and sphere from the triangles its split divides, then those of the
    // splits below it, measured before. Up to kExactHalfSpan the error is the largest distance
    // found at the mesh samples the triangles cover. Above it, where every triangle covers
    // hundreds of samples and the whole grid would be read again at every level, it is bounded
    // instead: a sample of a triangle lies within the error of the half it falls in, and that
    // half's surface within the split sample's own distance from the long side, so the
    // triangle's error is at most that distance plus the larger error below.
    void Sample(GridPoint m) const {
        Grid grid{lod};
        const LodVertex& centre = grid.At(m);
        bool exact = HalfSpan(m) <= kExactHalfSpan;
        float error = 0.0f;
        float own = 0.0f;
        // Squared, to the corners of the triangles it splits.
        float reach = 0.0f;
        std::uint8_t held = 0;
        LodTriangle diamond[2];
        int triangles = DiamondOf(m, lod->rootSize, diamond);
        for (int k = 0; k < triangles; ++k) {
            const LodTriangle& t = diamond[k];
            Coverage coverage = CoverageOf(t, width, height);
            if (coverage == Coverage::Outside) {
                continue;
            }
            if (coverage == Coverage::Across) {
                error = kAlwaysSplit;
            } else if (exact) {
                error = std::max(error, TriangleError(grid, t));
            } else {
                own = std::max(own, DistanceFromPlane(grid, t, centre));
            }
            for (const GridPoint& corner : {t.apex, t.left, t.right}) {
                if (OnGrid(corner)) {
                    reach = std::max(reach, SquaredDistance(centre, grid.At(corner)));
                    held |= lod->nodataFlags ? HeldBy(corner) : 0;
                }
            }
        }
        float radius = std::sqrt(reach);
        float below = 0.0f;
        GridPoint children[4];
        int count = ChildrenOf(m, children);
        for (int k = 0; k < count; ++k) {
            if (OnGrid(children[k])) {
                const TerrainLod::Bound& child =
                    lod->bounds[lod->SampleIndex(children[k].a, children[k].b)];
                below = std::max(below, child.error);
                radius = std::max(radius, std::sqrt(SquaredDistance(centre, grid.At(children[k]))) +
                                              child.radius);
            }
        }
        error = std::max(error, exact ? below : own + below);
        if (lod->nodataFlags) {
            NoteRegion(m, held | HeldBelow(children, count), &error);
        }
        lod->bounds[lod->SampleIndex(m.a, m.b)] = TerrainLod::Bound{centre.y, error, radius};
    }

    // Every sample whose split halves sides of length 2g: the middles of sides (`centres`
    // false) or the centres of squares of side 2g. Row by row on the team; the rows of a
    // rank do not depend on each other.
    void Rank(ThreadTeam* team, int g, bool centres) const {
        auto row = [this, g, centres](std::size_t n) {
            int b = static_cast<int>(n) * g;
            bool oddRow = n % 2 == 1;
            if (centres && !oddRow) {
                return;
            }
            // On an odd row the centres and the sides along z sit at odd multiples of g;
            // on an even row the sides along x sit at odd multiples, the rest at even ones.
            int firstA = centres ? g : (oddRow ? 0 : g);
            if (g == 1 && !centres) {
                for (int a = firstA; a <= width; a += 2) {
                    FinestSample({a, b}, !oddRow);
                }
                return;
            }
            for (int a = firstA; a <= width; a += 2 * g) {
                if (a != 0 || b != 0) {
                    Sample({a, b});
                }
            }
        };
        team->Run(static_cast<std::size_t>(height / g) + 1, row);
    }
};

} // namespace

bool FillLodVertices(TerrainLod* lod, const Terrain& terrain, ThreadTeam* team) {
    float uStep = 1.0f / static_cast<float>(terrain.patchesAcross);
    float vStep = 1.0f / static_cast<float>(terrain.patchesDown);
    std::unique_ptr<float[]> rowRange(new (std::nothrow) float[2 * lod->rows]);
    if (!rowRange) {
        return false;
    }
    const int placesAcross = lod->tilesAcross * TerrainLod::kSampleTile;
    const std::size_t placesDown = lod->VertexCount() / static_cast<std::size_t>(placesAcross);
    auto row = [&](std::size_t n) {
        int b = static_cast<int>(n);
        if (b >= lod->rows) {
            for (int a = 0; a < placesAcross; ++a) {
                lod->vertices[lod->SampleIndex(a, b)] = LodVertex{};
            }
            return;
        }
        float low = std::numeric_limits<float>::max();
        float high = -low;
        for (int a = 0; a < lod->columns; ++a) {
            int i = 0, j = 0, r = 0, c = 0;
            Vector3 p = MeshVertex(terrain, a, b, &i, &j, &r, &c);
            TexCoord t = GridTexCoord(uStep, vStep, i, j, r, c);
            lod->vertices[lod->SampleIndex(a, b)] = LodVertex{p.x, p.y, p.z, t.u, t.v};
            if (lod->nodataFlags &&
                terrain.nodata.At(static_cast<int>(p.x), static_cast<int>(p.z))) {
                lod->nodataFlags[lod->SampleIndex(a, b)] = TerrainLod::kIsNodata;
            }
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        for (int a = lod->columns; a < placesAcross; ++a) {
            lod->vertices[lod->SampleIndex(a, b)] = LodVertex{};
        }
        rowRange[2 * n] = low;
        rowRange[2 * n + 1] = high;
    };
    team->Run(placesDown, row);
    lod->lowest = rowRange[0];
    lod->highest = rowRange[1];
    for (int n = 1; n < lod->rows; ++n) {
        lod->lowest = std::min(lod->lowest, rowRange[2 * n]);
        lod->highest = std::max(lod->highest, rowRange[2 * n + 1]);
    }
    return true;
}

void MeasureLodBounds(TerrainLod* lod, ThreadTeam* team) {
    Measure measure{lod, lod->columns - 1, lod->rows - 1};
    for (int g = 1; g < lod->rootSize; g *= 2) {
        measure.Rank(team, g, false);
        measure.Rank(team, g, true);
    }
}
