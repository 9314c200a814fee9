#include "terrain/lod_walk.h"

#include "terrain/lod_triangles.h"
#include "terrain/screen_reach.h"
#include "terrain/terrain_lod.h"
#include "terrain/thread_team.h"
#include "view/angles.h"
#include "view/frustum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// A sphere's centre.
struct Centre {
    float x, y, z;
};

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

    std::size_t Index(GridPoint p) const { return lod.SampleIndex(p.a, p.b); }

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
    // distance) for the directions of the sphere's part of the picture (ScreenReach), can move
    // a sample in view by more than the pixel error. Always with an error bound of 0 (or
    // less), so that every mesh triangle is kept.
    bool Splits(float error, const Centre& c, float radius) const {
        if (!(view.pixelError > 0.0f)) {
            return true;
        }
        float offset[3] = {c.x - view.eye.x, c.y - view.eye.y, c.z - view.eye.z};
        float depth = reach.directed ? reach.Depth(offset) - radius : 0.0f;
        float nearest = std::max(depth, kNearDistance);
        return error * reach.PixelsPerUnit(offset, radius, nearest) > view.pixelError * nearest;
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
            float y = (p[1] > 0.0f ? lod.highest : lod.lowest) * view.verticalScale;
            float z = lod.rowZ[p[2] > 0.0f ? b1 : b0];
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) {
                return false;
            }
        }
        return true;
    }

    // Whether the triangle is left out: one of its corners is a hidden nodata sample (and so,
    // by the splits' rule, all of it is nodata but for a finest triangle on the data's edge).
    bool Hidden(const LodTriangle& t) const {
        const std::uint8_t* flags = lod.nodataFlags.get();
        return flags != nullptr &&
               ((flags[Index(t.apex)] | flags[Index(t.left)] | flags[Index(t.right)]) &
                TerrainLod::kIsNodata) != 0;
    }

    void Emit(const LodTriangle& t, Place place) {
        if (Hidden(t)) {
            return;
        }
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
        GridPoint m = Middle(t.left, t.right);
        if (inside) {
            const TerrainLod::Bound& bound = lod.bounds[lod.SampleIndex(m.a, m.b)];
            // Stretched upward, the sphere lies within one as much larger as the stretch.
            float scale = view.verticalScale;
            Centre centre{lod.columnX[m.a], bound.y * scale, lod.rowZ[m.b]};
            float radius = bound.radius * std::max(scale, 1.0f);
            if (!SphereInView(centre, radius, &planes)) {
                return;
            }
            if (!Splits(bound.error * scale, centre, radius)) {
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

    void Prefetch(GridPoint p) const { __builtin_prefetch(&lod.bounds[lod.SampleIndex(p.a, p.b)]); }

    // The squared distance from the eye to a grid point's place on the ground plane; points
    // off the grid take the nearest column and row.
    float GroundDistanceSquared(GridPoint p) const {
        float dx = lod.columnX[std::clamp(p.a, 0, width)] - view.eye.x;
        float dz = lod.rowZ[std::clamp(p.b, 0, height)] - view.eye.z;
        return dx * dx + dz * dz;
    }
};

} // namespace

void TerrainLod::Update(const LodView& view, const Frustum& frustum) {
    indexCount = 0;
    if (terrain == nullptr) {
        return;
    }
    // A ray from such an eye to a triangle facing away from it starts above the surface and,
    // staying over the grid, can reach the underside only through the surface: through a
    // triangle facing the eye, nearer.
    eyeAboveGrid = view.eye.y > highest * view.verticalScale && view.eye.x >= columnX[0] &&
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
