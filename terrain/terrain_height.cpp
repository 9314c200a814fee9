#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// Points on a shared edge belong to both triangles; the slack keeps rounding from losing them.
constexpr float kEdgeSlack = 1e-5f;

// The height at (x, z) of the triangle a, b, c, when the point lies over it.
bool HeightOverTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float x, float z,
                        float* height) {
    float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (area == 0.0f) {
        return false;
    }
    float u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / area;
    float v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / area;
    if (u < -kEdgeSlack || v < -kEdgeSlack || u + v > 1.0f + kEdgeSlack) {
        return false;
    }
    *height = a.y + u * (b.y - a.y) + v * (c.y - a.y);
    return true;
}

// The patch column (or row) whose span, `pitch` wide from `origin`, holds `at`; the last one
// also holds its far edge. -1 outside them all.
int PatchIndexAlong(float at, float origin, float pitch, int count) {
    float index = std::floor((at - origin) / pitch);
    if (index == static_cast<float>(count) && at - origin <= pitch * count) {
        index -= 1.0f;
    }
    return index < 0.0f || index >= static_cast<float>(count) ? -1 : static_cast<int>(index);
}

// The far edge of `count` spans `pitch` wide from `origin`, the largest `at` that
// PatchIndexAlong still places in the last span although the sum rounds.
float FarEdgeAlong(float origin, float pitch, int count) {
    float span = pitch * static_cast<float>(count);
    float edge = origin + span;
    while (edge - origin > span) {
        edge = std::nextafter(edge, origin);
    }
    return edge;
}

// Patches lie side by side, their origins a mesh step apart along x and z: the step is read
// back from the patches, as the distance between neighbouring origins (or a lone patch's width).
bool ReadPatchPitch(const Terrain& terrain, Vector3* origin, float* pitchX, float* pitchZ) {
    if (!terrain.HasPatchVertices()) {
        return false;
    }
    *origin = terrain.PatchVertex(0, 0, 0);
    Vector3 nextX =
        terrain.patchesAcross > 1 ? terrain.PatchVertex(0, 1, 0) : terrain.PatchVertex(0, 0, 2);
    Vector3 nextZ =
        terrain.patchesDown > 1 ? terrain.PatchVertex(1, 0, 0) : terrain.PatchVertex(0, 0, 6);
    *pitchX = nextX.x - origin->x;
    *pitchZ = nextZ.z - origin->z;
    return *pitchX > 0.0f && *pitchZ > 0.0f;
}

} // namespace

bool Terrain::ClampToMap(float* x, float* z) const {
    Vector3 origin;
    float pitchX = 0.0f;
    float pitchZ = 0.0f;
    if (!ReadPatchPitch(*this, &origin, &pitchX, &pitchZ)) {
        return false;
    }
    *x = std::clamp(*x, origin.x, FarEdgeAlong(origin.x, pitchX, patchesAcross));
    *z = std::clamp(*z, origin.z, FarEdgeAlong(origin.z, pitchZ, patchesDown));
    return true;
}

bool Terrain::HeightAt(float x, float z, float* height) const {
    if (tiledHeightAt != nullptr) {
        return tiledHeightAt(tiledHeights, x, z, height);
    }
    Vector3 origin;
    float pitchX = 0.0f;
    float pitchZ = 0.0f;
    if (!ReadPatchPitch(*this, &origin, &pitchX, &pitchZ)) {
        return false;
    }
    int column = PatchIndexAlong(x, origin.x, pitchX, patchesAcross);
    int row = PatchIndexAlong(z, origin.z, pitchZ, patchesDown);
    if (column < 0 || row < 0) {
        return false;
    }
    Vector3 patch[9];
    for (int q = 0; q < 9; ++q) {
        patch[q] = PatchVertex(row, column, q);
    }
    for (int t = 0; t < 24; t += 3) {
        const int* corners = &kPatchTriangleVertices[t];
        if (HeightOverTriangle(patch[corners[0]], patch[corners[1]], patch[corners[2]], x, z,
                               height)) {
            return true;
        }
    }
    return false;
}
