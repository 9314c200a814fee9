#include "terrain/terrain_lod.h"

#include "platform/cores.h"
#include "platform/gl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw_state.h"
#include "terrain/terrain_texture.h"
#include "terrain/thread_team.h"
#include "view/angles.h"
#include "view/frustum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

static_assert(sizeof(LodVertex) == 5 * sizeof(float), "the vertices go to GL as packed floats");

namespace {

// Everything drawn lies at least this far from the eye: the projection's near distance.
constexpr float kNearDistance = 1.0f;
// The error of a split that crosses the grid's edge: it is always made.
constexpr float kAlwaysSplit = std::numeric_limits<float>::infinity();
// Splits of sides up to twice this long have their error measured at every sample; longer
// ones have it bounded from the splits below.
constexpr int kExactHalfSpan = 8;
// Grid samples a thread is worth starting for.
constexpr std::size_t kSamplesPerThread = 1 << 16;

// A grid point: a along x, b along z, in half patches from the mesh's first vertex.
struct Point {
    int a, b;
};

Point Middle(Point p, Point q) {
    return {(p.a + q.a) / 2, (p.b + q.b) / 2};
}

// A right triangle of the triangulation: the right angle at `apex`, the long side from `left`
// to `right`, wound as the patch triangles are (their normals point up on flat ground).
// Splitting it at the middle m of its long side gives (m, apex, left) and (m, right, apex),
// wound the same way.
struct LodTriangle {
    Point apex, left, right;
};

// Half 0 or half 1 of a triangle split at the middle of its long side.
LodTriangle HalfOf(const LodTriangle& t, std::uint32_t which) {
    Point m = Middle(t.left, t.right);
    return which == 0 ? LodTriangle{m, t.apex, t.left} : LodTriangle{m, t.right, t.apex};
}

// The mesh vertex behind grid point (a, b), taken from the patch that starts there; the last
// patch of a row or column also gives the grid's last point.
Vector3 MeshVertex(const Terrain& terrain, int a, int b, int* i, int* j, int* r, int* c) {
    *j = std::min(a / 2, terrain.patchesAcross - 1);
    *i = std::min(b / 2, terrain.patchesDown - 1);
    *c = a - 2 * *j;
    *r = b - 2 * *i;
    return terrain.PatchVertex(*i, *j, 3 * *r + *c);
}

// Where a triangle lies against the grid [0, width] x [0, height]: wholly on it, off it (at
// most touching it), or across its edge. A triangle beside a corner that only touches it there
// counts as across: it is split, which does no harm.
enum class Coverage { Inside, Outside, Across };

Coverage CoverageOf(const LodTriangle& t, int width, int height) {
    const Point corners[3] = {t.apex, t.left, t.right};
    int inside = 0;
    int beyondRight = 0, beyondBottom = 0, beforeLeft = 0, beforeTop = 0;
    for (const Point& p : corners) {
        inside += p.a >= 0 && p.a <= width && p.b >= 0 && p.b <= height ? 1 : 0;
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

// The largest power of two that divides both coordinates of a point other than (0, 0): half
// the long side of the triangles its split divides.
int HalfSpan(Point m) {
    int bits = m.a | m.b;
    return bits & -bits;
}

// The triangles whose split adds point m: two, sharing the long side through m (one beyond
// the root square's edge); none for a corner of the root square. A point with both
// coordinates odd multiples of g = HalfSpan(m) is the centre of a square of side 2g, halved
// along the diagonal that runs through the centre of the square of side 4g holding it;
// otherwise m is the middle of a side of length 2g, along x or z.
int DiamondOf(Point m, int rootSize, LodTriangle out[2]) {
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

// The points whose splits come next below m's: the middles of the long sides of the
// triangles that m's split makes. None for the middle of a side of length 2.
int ChildrenOf(Point m, Point out[4]) {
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

// The grid points of row b inside the triangle, sides included: from *first to *last. The
// sides run along the grid or its diagonals, so every crossing is a grid point.
void RowSpan(const LodTriangle& t, int b, int* first, int* last) {
    const Point corners[3] = {t.apex, t.left, t.right};
    *first = INT_MAX;
    *last = INT_MIN;
    for (int k = 0; k < 3; ++k) {
        const Point& p = corners[k];
        const Point& q = corners[(k + 1) % 3];
        if (b < std::min(p.b, q.b) || b > std::max(p.b, q.b)) {
            continue;
        }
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

struct Grid {
    const TerrainLod* lod;

    const LodVertex& At(Point p) const { return lod->vertices[lod->SampleIndex(p.a, p.b)]; }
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

    bool OnGrid(Point p) const { return p.a >= 0 && p.a <= width && p.b >= 0 && p.b <= height; }

    // The sample's own error and sphere from the triangles its split divides, then those of
    // the splits below it, measured before.
    // The middle of a side of length 2: the triangles it splits hold no other sample but
    // their corners, so its error is its own distance from that side.
    void FinestSample(Point m, bool alongX) const {
        Grid grid{lod};
        const LodVertex& centre = grid.At(m);
        Point ends[2] = {{m.a - 1, m.b}, {m.a + 1, m.b}};
        Point apexes[2] = {{m.a, m.b - 1}, {m.a, m.b + 1}};
        if (!alongX) {
            std::swap(ends, apexes);
        }
        const LodVertex& p = grid.At(ends[0]);
        const LodVertex& q = grid.At(ends[1]);
        float along = alongX ? (centre.x - p.x) / (q.x - p.x) : (centre.z - p.z) / (q.z - p.z);
        float error = std::fabs(centre.y - (p.y + along * (q.y - p.y)));
        float reach = std::max(SquaredDistance(centre, p), SquaredDistance(centre, q));
        for (const Point& apex : apexes) {
            if (OnGrid(apex)) {
                reach = std::max(reach, SquaredDistance(centre, grid.At(apex)));
            }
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
    void Sample(Point m) const {
        Grid grid{lod};
        const LodVertex& centre = grid.At(m);
        bool exact = HalfSpan(m) <= kExactHalfSpan;
        float error = 0.0f;
        float own = 0.0f;
        // Squared, to the corners of the triangles it splits.
        float reach = 0.0f;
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
            for (const Point& corner : {t.apex, t.left, t.right}) {
                if (OnGrid(corner)) {
                    reach = std::max(reach, SquaredDistance(centre, grid.At(corner)));
                }
            }
        }
        float radius = std::sqrt(reach);
        float below = 0.0f;
        Point children[4];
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

// Takes every grid sample from the mesh, and the lowest and highest of them.
bool FillVertices(TerrainLod* lod, const Terrain& terrain, ThreadTeam* team) {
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

// How far a vertical error reaches on the screen. A sample's error is a vertical distance
// between the mesh and the drawn surface. At a point of depth Z (its distance along the view
// direction v) whose place on the screen is (nx, ny) in the viewport's -1..1 coordinates, a
// world unit along the vertical moves the picture by
//     ((W / 2) (f / aspect r.y - v.y nx), (H / 2) (f u.y - v.y ny)) / Z
// pixels, with f = 1 / tan(fieldOfViewY / 2), r and u the view's right and up directions and
// W x H the viewport. Its length is convex in (nx, ny), so in view it is at most its largest
// value over the viewport's four corners, `pixelsPerUnit` / Z. A segment of the drawn surface
// and the mesh between two points in view lies in view and at least as deep as the nearer
// end, so an error e of a sphere whose nearest depth is Z moves no sample in view by more
// than e x pixelsPerUnit / Z pixels.
struct ScreenReach {
    float viewX, viewY, viewZ;
    float pixelsPerUnit;
};

// The unit vector along the first three of `plane`'s numbers less (or plus) `other`'s; false
// for one of no length (a frustum that was never taken).
bool PlaneAxis(const float* plane, const float* other, float sign, float axis[3]) {
    for (int k = 0; k < 3; ++k) {
        axis[k] = plane[k] + sign * other[k];
    }
    float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0f)) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        axis[k] /= length;
    }
    return true;
}

// The view's directions come from the frustum: the left and right planes' normals add up
// along the view direction and differ along its right, the bottom and top planes' along its
// up; the field of view and the viewport are the view's own.
ScreenReach ReachOnScreen(const LodView& view, const Frustum& frustum) {
    const float(&planes)[6][4] = frustum.planes;
    float height = static_cast<float>(std::max(view.viewportHeight, 1));
    float width = static_cast<float>(std::max(view.viewportWidth, 1));
    float focal = static_cast<float>(1.0 / std::tan(Radians(view.fieldOfViewY) / 2.0));
    float along[3], right[3], up[3];
    if (!PlaneAxis(planes[1], planes[0], 1.0f, along) ||
        !PlaneAxis(planes[1], planes[0], -1.0f, right) ||
        !PlaneAxis(planes[2], planes[3], -1.0f, up)) {
        // No view to go by: every direction at its worst.
        return {0.0f, 0.0f, 0.0f,
                std::hypot(0.5f * width * (focal * height / width + 1.0f),
                           0.5f * height * (focal + 1.0f))};
    }
    float most = 0.0f;
    for (float nx : {-1.0f, 1.0f}) {
        for (float ny : {-1.0f, 1.0f}) {
            float across = 0.5f * width * (focal * height / width * right[1] - along[1] * nx);
            float upward = 0.5f * height * (focal * up[1] - along[1] * ny);
            most = std::max(most, std::hypot(across, upward));
        }
    }
    return {along[0], along[1], along[2], most};
}

// A sphere's centre.
struct Centre {
    float x, y, z;
};

} // namespace

// A part reached by the frame's walk, and what that walk found of it.
struct TerrainLod::Part {
    LodTriangle triangle;
    bool inside;
    int planes;
    std::uint32_t number;
};

namespace {

// Where a triangle sits in the triangulation: how many halvings below a root triangle, and
// which half was taken at each (one bit a halving, after a bit for the root triangle).
struct Place {
    int depth;
    std::uint32_t path;

    Place Half(std::uint32_t which) const { return {depth + 1, (path << 1) | which}; }
};

// One frame's walk down the triangulation, or down one part of it.
struct Refinement {
    const TerrainLod& lod;
    const LodView& view;
    const Frustum& frustum;
    ScreenReach reach;
    int width;
    int height;
    std::uint32_t* out;
    // The walk over the triangles above the parts: it leaves each part it reaches to a walk
    // of its own and writes the triangles it keeps into the stretch of the part under them.
    // Null in the walk of a part.
    TerrainLod* top;

    std::size_t Index(Point p) const { return lod.SampleIndex(p.a, p.b); }

    // False when the sphere lies wholly outside one of the planes still to test; planes it
    // lies wholly inside are dropped from `planes` for the triangles below.
    bool SphereInView(const Centre& c, float radius, int* planes) const {
        for (int k = 0; k < 6; ++k) {
            if ((*planes & (1 << k)) == 0) {
                continue;
            }
            const float* p = frustum.planes[k];
            float distance = p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3];
            if (distance < -radius) {
                return false;
            }
            if (distance > radius) {
                *planes &= ~(1 << k);
            }
        }
        return true;
    }

    // Whether the sample's error, seen from the nearest depth of its sphere (at least the near
    // distance), can move a sample in view by more than the pixel error. Always with an
    // error bound of 0 (or less), so that every mesh triangle is kept. A sphere inside
    // another is no nearer, so a sample splits wherever one below it does.
    bool Splits(float error, const Centre& c, float radius) const {
        if (!(view.pixelError > 0.0f)) {
            return true;
        }
        float depth = reach.viewX * (c.x - view.eye.x) + reach.viewY * (c.y - view.eye.y) +
                      reach.viewZ * (c.z - view.eye.z) - radius;
        return error * reach.pixelsPerUnit > view.pixelError * std::max(depth, kNearDistance);
    }

    // False when the box over the triangle's part of the grid, from the lowest sample to the
    // highest, lies wholly outside one frustum plane.
    bool BoxInView(const LodTriangle& t) const {
        int a0 = std::clamp(std::min({t.apex.a, t.left.a, t.right.a}), 0, width);
        int a1 = std::clamp(std::max({t.apex.a, t.left.a, t.right.a}), 0, width);
        int b0 = std::clamp(std::min({t.apex.b, t.left.b, t.right.b}), 0, height);
        int b1 = std::clamp(std::max({t.apex.b, t.left.b, t.right.b}), 0, height);
        for (const auto& p : frustum.planes) {
            // The box corner furthest along the plane's normal.
            float x = lod.columnX[p[0] > 0.0f ? a1 : a0];
            float y = p[1] > 0.0f ? lod.highest : lod.lowest;
            float z = lod.rowZ[p[2] > 0.0f ? b1 : b0];
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) {
                return false;
            }
        }
        return true;
    }

    void Emit(const LodTriangle& t, Place place) {
        if (top != nullptr) {
            // The first part under the triangle holds it; that part is not walked.
            std::uint32_t part = place.path << (top->partDepth - place.depth);
            out = top->indices.get() + 3 * static_cast<std::size_t>(top->partStart[part]);
            top->partTriangles[part] = 1;
        }
        *out++ = static_cast<std::uint32_t>(Index(t.apex));
        *out++ = static_cast<std::uint32_t>(Index(t.left));
        *out++ = static_cast<std::uint32_t>(Index(t.right));
    }

    // `inside`: the triangle is known to lie on the grid; `planes`: the frustum planes its
    // parent's sphere did not lie wholly inside; `place`: where it sits, read only by the walk
    // above the parts.
    void Visit(const LodTriangle& t, bool inside, int planes, Place place) {
        if (!inside) {
            Coverage coverage = CoverageOf(t, width, height);
            if (coverage == Coverage::Outside) {
                return;
            }
            inside = coverage == Coverage::Inside;
            if (!inside && !BoxInView(t)) {
                return;
            }
        }
        if (top != nullptr && place.depth == top->partDepth) {
            top->parts[top->partCount++] = TerrainLod::Part{t, inside, planes, place.path};
            return;
        }
        // The mesh's own triangles, half a grid cell, have a long side that ends in odd and
        // even coordinates; they always lie on the grid or off it.
        if ((t.left.a + t.right.a) % 2 != 0) {
            Emit(t, place);
            return;
        }
        Point m = Middle(t.left, t.right);
        if (inside) {
            const TerrainLod::Bound& bound = lod.bounds[lod.SampleIndex(m.a, m.b)];
            Centre centre{lod.columnX[m.a], bound.y, lod.rowZ[m.b]};
            if (!SphereInView(centre, bound.radius, &planes)) {
                return;
            }
            if (!Splits(bound.error, centre, bound.radius)) {
                Emit(t, place);
                return;
            }
            // The halves' samples are read next; a walk over the whole map finds most of them
            // outside the caches, so their loads start now.
            Prefetch(Middle(t.apex, t.left));
            Prefetch(Middle(t.right, t.apex));
        }
        // The half nearer the eye first, so that each part's triangles go out roughly front to
        // back and the depth test spares the texturing of hidden ground.
        std::uint32_t nearer =
            GroundDistanceSquared(t.left) <= GroundDistanceSquared(t.right) ? 0 : 1;
        Visit(HalfOf(t, nearer), inside, planes, place.Half(nearer));
        Visit(HalfOf(t, 1 - nearer), inside, planes, place.Half(1 - nearer));
    }

    void Prefetch(Point p) const { __builtin_prefetch(&lod.bounds[lod.SampleIndex(p.a, p.b)]); }

    // The squared distance from the eye to a grid point's place on the ground plane; points
    // off the grid take the nearest column and row.
    float GroundDistanceSquared(Point p) const {
        float dx = lod.columnX[std::clamp(p.a, 0, width)] - view.eye.x;
        float dz = lod.rowZ[std::clamp(p.b, 0, height)] - view.eye.z;
        return dx * dx + dz * dz;
    }
};

// The root triangles of a square of side s, the first wound as in the rest of the walk.
void RootTriangles(int s, LodTriangle roots[2]) {
    roots[0] = {{s, 0}, {0, 0}, {s, s}};
    roots[1] = {{0, s}, {s, s}, {0, 0}};
}

// The mesh triangles under a triangle of the triangulation that lie on the grid: as many as
// the grid cells it covers, twice over.
std::uint32_t MeshTrianglesUnder(const LodTriangle& t, int width, int height) {
    switch (CoverageOf(t, width, height)) {
    case Coverage::Outside:
        return 0;
    case Coverage::Inside: {
        long long cross = static_cast<long long>(t.left.a - t.apex.a) * (t.right.b - t.apex.b) -
                          static_cast<long long>(t.left.b - t.apex.b) * (t.right.a - t.apex.a);
        return static_cast<std::uint32_t>(cross < 0 ? -cross : cross);
    }
    case Coverage::Across:
        break;
    }
    return MeshTrianglesUnder(HalfOf(t, 0), width, height) +
           MeshTrianglesUnder(HalfOf(t, 1), width, height);
}

} // namespace

TerrainLod::TerrainLod() = default;
TerrainLod::~TerrainLod() = default;

void TerrainLod::Release() {
    vertices.reset();
    bounds.reset();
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
    // Parts at least kPartSide samples along their short sides, so that each is worth a
    // thread's turn, and at most 2 << kMostPartDepth of them, so that the walk above them is
    // short.
    constexpr int kPartSide = 64;
    constexpr int kMostPartDepth = 8;
    partDepth = 0;
    while (partDepth + 2 <= kMostPartDepth && (rootSize >> (partDepth / 2 + 1)) >= kPartSide) {
        partDepth += 2;
    }
    std::size_t count = PartCount();
    partStart.reset(new (std::nothrow) std::uint32_t[count + 1]);
    partTriangles.reset(new (std::nothrow) std::uint32_t[count]);
    parts.reset(new (std::nothrow) Part[count]);
    if (!partStart || !partTriangles || !parts) {
        return false;
    }
    LodTriangle roots[2];
    RootTriangles(rootSize, roots);
    partStart[0] = 0;
    for (std::size_t k = 0; k < count; ++k) {
        LodTriangle t = roots[k >> partDepth];
        for (int level = partDepth - 1; level >= 0; --level) {
            t = HalfOf(t, (k >> level) & 1);
        }
        partStart[k + 1] = partStart[k] + MeshTrianglesUnder(t, columns - 1, rows - 1);
    }
    return true;
}

bool TerrainLod::Build(const Terrain& source, int threads) {
    // Buffers of an earlier build stay with the context they were made in.
    buffers = GLBufferObjects{};
    buffersTried = false;
    vertexBuffer = 0;
    indexBuffer = 0;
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
    vertices = MakeLargeArray<LodVertex>(tiled);
    bounds = MakeLargeArray<Bound>(tiled);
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
    if (!walkers || !MakeParts() || !FillVertices(this, source, walkers.get())) {
        Release();
        return false;
    }
    for (int a = 0; a <= width; ++a) {
        columnX[a] = vertices[SampleIndex(a, 0)].x;
    }
    for (int b = 0; b <= height; ++b) {
        rowZ[b] = vertices[SampleIndex(0, b)].z;
    }
    Measure measure{this, width, height};
    for (int g = 1; g < rootSize; g *= 2) {
        measure.Rank(walkers.get(), g, false);
        measure.Rank(walkers.get(), g, true);
    }
    terrain = &source;
    return true;
}

void TerrainLod::Update(const LodView& view, const Frustum& frustum) {
    indexCount = 0;
    if (terrain == nullptr) {
        return;
    }
    // A ray from such an eye to a triangle facing away from it starts above the surface and,
    // staying over the grid, can reach the underside only through the surface: through a
    // triangle facing the eye, nearer.
    eyeAboveGrid = view.eye.y > highest && view.eye.x >= columnX[0] &&
                   view.eye.x <= columnX[columns - 1] && view.eye.z >= rowZ[0] &&
                   view.eye.z <= rowZ[rows - 1];
    ScreenReach reach = ReachOnScreen(view, frustum);
    std::size_t partsInAll = PartCount();
    std::fill(partTriangles.get(), partTriangles.get() + partsInAll, 0u);
    partCount = 0;
    Refinement walk{*this, view, frustum, reach, columns - 1, rows - 1, indices.get(), this};
    LodTriangle roots[2];
    RootTriangles(rootSize, roots);
    constexpr int kAllPlanes = (1 << 6) - 1;
    walk.Visit(roots[0], false, kAllPlanes, {0, 0});
    walk.Visit(roots[1], false, kAllPlanes, {0, 1});
    auto walkPart = [&](std::size_t n) {
        const Part& part = parts[n];
        std::uint32_t* first = indices.get() + 3 * static_cast<std::size_t>(partStart[part.number]);
        Refinement partWalk{*this, view, frustum, reach, columns - 1, rows - 1, first, nullptr};
        partWalk.Visit(part.triangle, part.inside, part.planes, {0, 0});
        partTriangles[part.number] = static_cast<std::uint32_t>((partWalk.out - first) / 3);
    };
    walkers->Run(static_cast<std::size_t>(partCount), walkPart);
    // The stretches in the order of the parts, each moved down to the end of the last.
    std::uint32_t* end = indices.get();
    for (std::size_t k = 0; k < partsInAll; ++k) {
        std::size_t values = 3 * static_cast<std::size_t>(partTriangles[k]);
        const std::uint32_t* from = indices.get() + 3 * static_cast<std::size_t>(partStart[k]);
        if (values > 0 && from != end) {
            std::memmove(end, from, values * sizeof(std::uint32_t));
        }
        end += values;
    }
    indexCount = static_cast<int>(end - indices.get());
}

bool TerrainLod::UploadVertices() {
    GLuint names[2] = {0, 0};
    buffers.genBuffers(2, names);
    while (glGetError() != GL_NO_ERROR) {
    }
    buffers.bindBuffer(GL_ARRAY_BUFFER, names[0]);
    buffers.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(VertexCount() * sizeof(LodVertex)),
                       vertices.get(), GL_STATIC_DRAW);
    bool stored = glGetError() == GL_NO_ERROR;
    buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (!stored) {
        // Too large for the driver: the client arrays do the drawing.
        buffers.deleteBuffers(2, names);
        return false;
    }
    vertexBuffer = names[0];
    indexBuffer = names[1];
    return true;
}

void TerrainLod::DrawElements(bool withTexCoords) {
    if (!buffersTried) {
        buffersTried = true;
        if (buffers.Load()) {
            UploadVertices();
        }
    }
    bool fromBuffers = allowBufferObjects && vertexBuffer != 0;
    const char* base = reinterpret_cast<const char*>(vertices.get());
    const void* list = indices.get();
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        // A new store each frame, so that the driver need not wait for the last frame's.
        buffers.bufferData(GL_ELEMENT_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(indexCount) * sizeof(std::uint32_t),
                           indices.get(), GL_STREAM_DRAW);
        base = nullptr;
        list = nullptr;
    }
    bool cull = allowBackFaceCulling && eyeAboveGrid;
    if (cull) {
        // The triangles are wound counter-clockwise seen from above, as OpenGL's front faces.
        glPushAttrib(GL_POLYGON_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, x));
    if (withTexCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, u));
    }
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, list);
    glPopClientAttrib();
    if (cull) {
        glPopAttrib();
    }
    if (fromBuffers) {
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    drewFromBuffers = fromBuffers;
}

void TerrainLod::Draw(bool texturing) {
    bool textured = BeginTerrainDrawState(terrain);
    if (indexCount > 0) {
        DrawElements(textured);
    }
    EndTerrainDrawState(texturing);
}

void TerrainLod::ReleaseBuffers() {
    if (vertexBuffer != 0) {
        GLuint names[2] = {vertexBuffer, indexBuffer};
        buffers.deleteBuffers(2, names);
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    buffersTried = false;
}
