#pragma once

// The six clip planes of the current view in world coordinates, and the test of a cube
// against them. Zeroed at program start; the first Extract fills it before any test.
struct Frustum {
    // Right, left, bottom, top, far, near: A, B, C, D each, with (A, B, C) of unit length, so
    // A x + B y + C z + D is the signed distance of (x, y, z), positive inside.
    float planes[6][4];

    // Takes the planes from the current projection and modelview matrices; needs a current
    // rendering context, with the modelview holding the camera's look-at alone.
    void Extract();
    // These planes in the coordinates of a terrain drawn with its heights `factor` (above 0)
    // times as high: a point (x, y, z) of the terrain is inside them when (x, factor y, z) is
    // inside these. Each plane comes out of unit length again.
    Frustum InStretchedHeights(float factor) const;
    // False when all eight corners of the cube of centre (x, y, z) and half-size s lie
    // outside one plane or on it; true otherwise, also for some cubes just outside an edge.
    bool ContainsCube(float x, float y, float z, float s) const;
};
