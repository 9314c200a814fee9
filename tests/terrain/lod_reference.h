#pragma once

#include "terrain/lod_triangles.h"
#include "terrain/terrain_lod.h"
#include "view/vector3.h"

#include <cstdint>
#include <vector>

// A reference for the lod renderer's triangle counts, for its tests and benchmarks: the same
// right-triangle halving of the same grid, with the same forced strip along the grid's far
// edges, refined until every sample's own projected error is within the pixel error. A kept
// triangle is fitted by its own samples: each sample in view, and the point of the triangle
// above or below it, projected through the view as OpenGL does (gluLookAt, gluPerspective),
// lie within the pixel error of each other on the screen. No bound over several samples, no
// sphere, no nearest depth: the fewest triangles a crack-free halving of the grid can keep.

// A view as the camera gives it.
struct ReferenceView {
    Vector3 eye;
    Vector3 at;
    Vector3 up;
    float fieldOfViewY;
    int width;
    int height;
    float nearDistance;
    float farDistance;
    float pixelError;
};

// The view's projection of world points, in window pixels.
struct ReferenceProjection {
    float right[3], up[3], along[3];
    float kx, ky;
    float halfWidth, halfHeight;
    float nearDistance, farDistance;
    Vector3 eye;

    explicit ReferenceProjection(const ReferenceView& view);
    // Where the point falls in the window plane, and its depth along the view direction.
    float Screen(float x, float y, float z, float* wx, float* wy) const;
    // Where the point falls in the window; false when it is not in view (outside the viewport
    // or nearer than the near plane or beyond the far one).
    bool Project(float x, float y, float z, float* wx, float* wy) const;
    // False when the box lies wholly outside one of the view's six planes.
    bool BoxInView(const float low[3], const float high[3]) const;
};

struct LodReference {
    const TerrainLod& grid;
    ReferenceProjection projection;
    float pixelError;

    LodReference(const TerrainLod& grid, const ReferenceView& view);

    // The grid's triangles the refinement keeps, the ones off the grid left out; `passes`
    // (when not null) says how many walks over the triangulation it took to settle.
    std::vector<LodTriangle> Refine(int* passes = nullptr) const;
    // Whether every sample in view under the triangle lies within the pixel error of it; a
    // triangle across the grid's edge never fits.
    bool Fits(const LodTriangle& t) const;
    // Whether any part of the triangle, from its lowest sample to its highest, may be in view.
    bool InView(const LodTriangle& t) const;
    // The kept triangles that may be in view.
    int CountInView(const std::vector<LodTriangle>& kept) const;
};
