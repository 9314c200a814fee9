/*
 * Splits the right triangles over a terrain grid until each one fits the view's pixel error or is
 * too small to split, measuring sample by sample with no stored error bounds. Refine walks down
 * from the two root triangles, Walk asks Fits about each triangle whose split is not yet marked,
 * and Fits compares samples with the triangle's plane through ReferenceProjection. The marks
 * outlive a single walk and are only added to, which is what ends the repeated walks. InView and
 * CountInView run on finished triangles and have no part in the refinement.
 */
#include "tests/terrain/lod_reference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

void Normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) {
        v[k] /= length;
    }
}

void Cross(const float p[3], const float q[3], float out[3]) {
    out[0] = p[1] * q[2] - p[2] * q[1];
    out[1] = p[2] * q[0] - p[0] * q[2];
    out[2] = p[0] * q[1] - p[1] * q[0];
}

float Dot(const float p[3], const float q[3]) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}

// The plane through a triangle's three corners, as a height over the ground.
struct HeightPlane {
    float x0, y0, z0, gx, gz;

    HeightPlane(const LodVertex& p0, const LodVertex& p1, const LodVertex& p2)
        : x0(p0.x), y0(p0.y), z0(p0.z) {
        // Twice the signed area of the triangle on the ground, so the corners must not lie on one
        // line there. For corners (x, y, z) of (0, 0, 0), (2, 4, 0) and (0, 6, 2), det is 4, gx is
        // 8 / 4 = 2 and gz is 12 / 4 = 3; At(1, 1) is then 5, halfway between the heights 4 and 6.
        double det = static_cast<double>(p1.x - p0.x) * (p2.z - p0.z) -
                     static_cast<double>(p2.x - p0.x) * (p1.z - p0.z);
        gx = static_cast<float>(((p1.y - p0.y) * static_cast<double>(p2.z - p0.z) -
                                 (p2.y - p0.y) * static_cast<double>(p1.z - p0.z)) /
                                det);
        gz = static_cast<float>(((p2.y - p0.y) * static_cast<double>(p1.x - p0.x) -
                                 (p1.y - p0.y) * static_cast<double>(p2.x - p0.x)) /
                                det);
    }
    float At(float x, float z) const { return y0 + gx * (x - x0) + gz * (z - z0); }
};

// The refinement's marks: the grid points whose split is made, over the whole root square.
struct Marks {
    int side;
    std::vector<std::uint8_t> made;

    // Both coordinates run from 0 to side inclusive, hence rows of side + 1 points: with side 4,
    // point a = 1, b = 2 is entry 11.
    std::uint8_t& At(GridPoint p) {
        return made[static_cast<std::size_t>(p.b) * static_cast<std::size_t>(side + 1) +
                    static_cast<std::size_t>(p.a)];
    }
};

struct Walk {
    const LodReference& reference;
    Marks* marks;
    // Counted in cells, one less than the samples, so width and height are also the last valid
    // column and row.
    int width;
    int height;
    std::vector<LodTriangle>* kept;
    bool changed;

    // Makes the split at m and every split that makes the triangles it divides, so that no
    // crack opens: the split point of a triangle's parent is the triangle's right-angle corner.
    void Mark(GridPoint m) {
        // Set before the recursion, so a chain of splits cannot come back to m.
        marks->At(m) = 1;
        changed = true;
        LodTriangle diamond[2];
        int count = DiamondOf(m, marks->side, diamond);
        for (int k = 0; k < count; ++k) {
            // Visit drops triangles outside the map, so no crack can show there and their parents
            // need no split.
            if (CoverageOf(diamond[k], width, height) == Coverage::Outside) {
                continue;
            }
            GridPoint parent = diamond[k].apex;
            LodTriangle above[2];
            if (DiamondOf(parent, marks->side, above) > 0 && marks->At(parent) == 0) {
                Mark(parent);
            }
        }
    }

    void Visit(const LodTriangle& t) {
        if (CoverageOf(t, width, height) == Coverage::Outside) {
            return;
        }
        // A mesh triangle, half a grid cell, is never split.
        if ((t.left.a + t.right.a) % 2 != 0) {
            kept->push_back(t);
            return;
        }
        GridPoint m = Middle(t.left, t.right);
        // A marked split is followed without asking Fits, since a neighbour may need it even where
        // this triangle fits.
        if (marks->At(m) == 0) {
            if (reference.Fits(t)) {
                kept->push_back(t);
                return;
            }
            Mark(m);
        }
        Visit(HalfOf(t, 0));
        Visit(HalfOf(t, 1));
    }
};

} // namespace

ReferenceProjection::ReferenceProjection(const ReferenceView& view)
    : nearDistance(view.nearDistance), farDistance(view.farDistance), eye(view.eye) {
    float forward[3] = {view.at.x - view.eye.x, view.at.y - view.eye.y, view.at.z - view.eye.z};
    float upward[3] = {view.up.x, view.up.y, view.up.z};
    Normalise(forward);
    // The view's up vector need not be of unit length or square to the line of sight, but it must
    // not be parallel to it: right would have length 0 and Normalise would divide by it.
    Cross(forward, upward, right);
    Normalise(right);
    Cross(right, forward, up);
    for (int k = 0; k < 3; ++k) {
        along[k] = forward[k];
    }
    // Half the angle in radians: 90 degrees gives pi / 4 and a focal of 1. At 800 x 600, kx is
    // then 0.75 and ky 1.
    float focal = static_cast<float>(1.0 / std::tan(view.fieldOfViewY * M_PI / 360.0));
    kx = focal * static_cast<float>(view.height) / static_cast<float>(view.width);
    ky = focal;
    halfWidth = 0.5f * static_cast<float>(view.width);
    halfHeight = 0.5f * static_cast<float>(view.height);
}

// Gives window coordinates with wy growing upward, the line of sight landing at (halfWidth,
// halfHeight). The depth is not checked here, and a point behind the eye comes out mirrored, so
// Project tests the returned depth as well.
float ReferenceProjection::Screen(float x, float y, float z, float* wx, float* wy) const {
    float d[3] = {x - eye.x, y - eye.y, z - eye.z};
    float depth = Dot(d, along);
    *wx = halfWidth * (kx * Dot(d, right) / depth + 1.0f);
    *wy = halfHeight * (ky * Dot(d, up) / depth + 1.0f);
    return depth;
}

bool ReferenceProjection::Project(float x, float y, float z, float* wx, float* wy) const {
    float depth = Screen(x, y, z, wx, wy);
    return depth > nearDistance && depth < farDistance && *wx >= 0.0f && *wy >= 0.0f &&
           *wx <= 2.0f * halfWidth && *wy <= 2.0f * halfHeight;
}

bool ReferenceProjection::BoxInView(const float low[3], const float high[3]) const {
    // Each plane as a normal n with n . (p - eye) >= offset inside.
    float planes[6][4];
    for (int k = 0; k < 3; ++k) {
        planes[0][k] = along[k];
        planes[1][k] = -along[k];
        // Inside means kx * (d . right) <= depth, which is wx <= 2 * halfWidth in Screen; the next
        // three planes are the left, top and bottom edges in the same way.
        planes[2][k] = along[k] - kx * right[k];
        planes[3][k] = along[k] + kx * right[k];
        planes[4][k] = along[k] - ky * up[k];
        planes[5][k] = along[k] + ky * up[k];
    }
    planes[0][3] = nearDistance;
    planes[1][3] = -farDistance;
    for (int k = 2; k < 6; ++k) {
        planes[k][3] = 0.0f;
    }
    const float origin[3] = {eye.x, eye.y, eye.z};
    for (const auto& plane : planes) {
        float most = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Takes the box corner farthest along the normal. If even that one falls short, the
            // whole box is outside; a box that passes all six planes may still miss the view near
            // an edge where two planes meet.
            most += plane[k] * ((plane[k] > 0.0f ? high[k] : low[k]) - origin[k]);
        }
        if (most < plane[3]) {
            return false;
        }
    }
    return true;
}

LodReference::LodReference(const TerrainLod& grid, const ReferenceView& view)
    : grid(grid), projection(view), pixelError(view.pixelError) {}

bool LodReference::Fits(const LodTriangle& t) const {
    int width = grid.columns - 1;
    int height = grid.rows - 1;
    // A triangle reaching past the map's edge never fits, so Visit goes on splitting it.
    if (CoverageOf(t, width, height) != Coverage::Inside) {
        return false;
    }
    auto at = [this](int a, int b) -> const LodVertex& {
        return grid.vertices[grid.SampleIndex(a, b)];
    };
    HeightPlane plane(at(t.apex.a, t.apex.b), at(t.left.a, t.left.b), at(t.right.a, t.right.b));
    int firstRow = std::min({t.apex.b, t.left.b, t.right.b});
    int lastRow = std::max({t.apex.b, t.left.b, t.right.b});
    for (int b = firstRow; b <= lastRow; ++b) {
        int first = 0;
        int last = 0;
        RowSpan(t, b, &first, &last);
        for (int a = first; a <= last; ++a) {
            const LodVertex& p = at(a, b);
            float mx = 0, my = 0, dx = 0, dy = 0;
            // Samples out of view set no limit, so a triangle wholly out of view fits at any size.
            if (!projection.Project(p.x, p.y, p.z, &mx, &my)) {
                continue;
            }
            // As the renderer's tests measure: a sample and its drawn point both in view.
            if (projection.Project(p.x, plane.At(p.x, p.z), p.z, &dx, &dy) &&
                std::hypot(mx - dx, my - dy) > pixelError) {
                return false;
            }
        }
    }
    return true;
}

bool LodReference::InView(const LodTriangle& t) const {
    int width = grid.columns - 1;
    int height = grid.rows - 1;
    // The heights start inverted, low at the highest and high at the lowest, so that the samples
    // below narrow them to the triangle's own range. Corners are clamped because a triangle may
    // reach past the map.
    float low[3] = {grid.columnX[std::clamp(std::min({t.apex.a, t.left.a, t.right.a}), 0, width)],
                    grid.highest,
                    grid.rowZ[std::clamp(std::min({t.apex.b, t.left.b, t.right.b}), 0, height)]};
    float high[3] = {grid.columnX[std::clamp(std::max({t.apex.a, t.left.a, t.right.a}), 0, width)],
                     grid.lowest,
                     grid.rowZ[std::clamp(std::max({t.apex.b, t.left.b, t.right.b}), 0, height)]};
    int firstRow = std::clamp(std::min({t.apex.b, t.left.b, t.right.b}), 0, height);
    int lastRow = std::clamp(std::max({t.apex.b, t.left.b, t.right.b}), 0, height);
    for (int b = firstRow; b <= lastRow; ++b) {
        int first = 0;
        int last = 0;
        RowSpan(t, b, &first, &last);
        for (int a = std::max(first, 0); a <= std::min(last, width); ++a) {
            float y = grid.vertices[grid.SampleIndex(a, b)].y;
            low[1] = std::min(low[1], y);
            high[1] = std::max(high[1], y);
        }
    }
    return projection.BoxInView(low, high);
}

int LodReference::CountInView(const std::vector<LodTriangle>& kept) const {
    return static_cast<int>(std::count_if(kept.begin(), kept.end(),
                                          [this](const LodTriangle& t) { return InView(t); }));
}

std::vector<LodTriangle> LodReference::Refine(int* passes) const {
    // One zeroed mark for each grid point, kept across all the walks below.
    Marks marks{grid.rootSize,
                std::vector<std::uint8_t>(static_cast<std::size_t>(grid.rootSize + 1) *
                                          (grid.rootSize + 1))};
    std::vector<LodTriangle> kept;
    // Starts as changed so that the first walk runs.
    Walk walk{*this, &marks, grid.columns - 1, grid.rows - 1, &kept, true};
    int walks = 0;
    // A split made late, to keep the surface whole, halves triangles walked before: walk again
    // until no split is added.
    while (walk.changed) {
        walk.changed = false;
        // Triangles kept by the previous walk may since have been split.
        kept.clear();
        LodTriangle roots[2];
        RootTriangles(grid.rootSize, roots);
        walk.Visit(roots[0]);
        walk.Visit(roots[1]);
        ++walks;
    }
    // The count includes the last walk, which adds no split: 1 when the roots stand as they are,
    // at least 2 after any split.
    if (passes != nullptr) {
        *passes = walks;
    }
    return kept;
}
