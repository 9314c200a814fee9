#pragma once

#include "terrain/terrain_lod.h"

#include <algorithm>
#include <cmath>

struct Frustum;

// How many pixels a vertical error moves the picture, for the view's own directions: the
// bound both level-of-detail walks (the lod renderer's, lod_walk.h, and the tiled renderer's,
// tiled_lod.h) choose their detail by.

// Everything drawn lies at least this far from the eye: the projection's near distance.
inline constexpr float kNearDistance = 1.0f;

// How far a vertical error reaches on the screen. A sample's error is a vertical distance
// between the mesh and the drawn surface. For a point p of the mesh and the point q of the
// drawn surface above or below it by d, with p at (nx, ny) in the viewport's -1..1
// coordinates and q at depth Zq (the distance along the view direction v), the picture moves
// by exactly
//     |d| (A(nx), B(ny)) / Zq,  A(nx) = (W / 2) (kx r.y - v.y nx),  B(ny) = (H / 2) (ky u.y - v.y
//     ny)
// pixels, with kx = f / aspect and ky = f, f = 1 / tan(fieldOfViewY / 2), r and u the view's
// right and up directions and W x H the viewport. A and B are linear, so over a box of the
// viewport the length is largest at one of its corners. A sphere holds the mesh and drawn
// points of its triangles, so those in view lie at depths from the sphere's nearest one
// (at least the near distance) to its farthest, and their places on the screen in the box
// that its range of x / depth and y / depth gives, within the viewport: an error e of the
// sphere moves no sample in view by more than e times the length at that box's worst corner
// over the nearest depth. A sphere inside another has a box inside the other's and a depth
// no nearer, so a sample splits wherever one below it does.
struct ScreenReach {
    float right[3], up[3], along[3];
    float kx, ky;
    float halfWidth, halfHeight;
    // False with no view to go by; every sample then takes `anyDirection` at the near
    // distance.
    bool directed;
    float anyDirection;
    // The least depth over distance from the eye of a point in view: that at the picture's
    // corners, 1 / sqrt(1 + 1 / kx^2 + 1 / ky^2).
    float leastDepthPerDistance;

    // The distance along the view direction of a point `offset` from the eye.
    float Depth(const float offset[3]) const {
        return along[0] * offset[0] + along[1] * offset[1] + along[2] * offset[2];
    }

    // The most pixels a vertical unit at depth 1 moves a point of the sphere on the screen.
    float PixelsPerUnit(const float offset[3], float radius, float nearest) const {
        if (!directed) {
            return anyDirection;
        }
        float x = right[0] * offset[0] + right[1] * offset[1] + right[2] * offset[2];
        float y = up[0] * offset[0] + up[1] * offset[1] + up[2] * offset[2];
        float z = Depth(offset);
        float farthest = std::max(z + radius, nearest);
        float across = Widest(halfWidth, kx, right[1], x, radius, nearest, farthest);
        float upward = Widest(halfHeight, ky, up[1], y, radius, nearest, farthest);
        return std::hypot(across, upward);
    }

    // The largest |half (k a - v.y n)| over the screen coordinates n = k s / depth of the
    // sphere's points, s from centre - radius to centre + radius, depth from nearest to
    // farthest, within -1..1.
    float Widest(float half, float k, float a, float centre, float radius, float nearest,
                 float farthest) const {
        float low = centre - radius;
        float high = centre + radius;
        float first = std::min(low / nearest, low / farthest);
        float last = std::max(high / nearest, high / farthest);
        float n0 = std::clamp(k * first, -1.0f, 1.0f);
        float n1 = std::clamp(k * last, -1.0f, 1.0f);
        return half * std::max(std::fabs(k * a - along[1] * n0), std::fabs(k * a - along[1] * n1));
    }
};

// The view's reach on the screen, from its frustum's planes, its viewport and its field of
// view; undirected (every direction at its worst) for a frustum that was never taken.
ScreenReach ReachOnScreen(const LodView& view, const Frustum& frustum);
