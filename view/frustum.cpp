#include "view/frustum.h"

#include "platform/gl.h"

#include <cmath>

namespace {

// Each plane is the clip matrix's fourth row plus or minus one of its first three rows.
struct PlaneSource {
    int row;
    float sign;
};

constexpr PlaneSource kPlaneSources[6] = {
    {0, -1.0f}, // right
    {0, 1.0f},  // left
    {1, 1.0f},  // bottom
    {1, -1.0f}, // top
    {2, -1.0f}, // far
    {2, 1.0f},  // near
};

// Scales the plane so that its normal has unit length and its value is a distance.
void NormalizePlane(float planes[6][4], int side) {
    float* plane = planes[side];
    float scale = 1.0f / std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    for (int i = 0; i < 4; ++i) {
        plane[i] *= scale;
    }
}

// The product projection x modelview, both column-major: row r, column c is at 4 c + r.
void MultiplyClipMatrix(const float projection[16], const float modelview[16], float clip[16]) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            clip[4 * i + j] = modelview[4 * i] * projection[j] +
                              modelview[4 * i + 1] * projection[4 + j] +
                              modelview[4 * i + 2] * projection[8 + j] +
                              modelview[4 * i + 3] * projection[12 + j];
        }
    }
}

// A corner on the plane counts as outside. Each product is formed once and the corners are
// tried in a fixed order, stopping at the first one inside.
bool HasCornerInside(const float plane[4], float x, float y, float z, float s) {
    float lowX = plane[0] * (x - s);
    float highX = plane[0] * (x + s);
    float lowY = plane[1] * (y - s);
    float highY = plane[1] * (y + s);
    float lowZ = plane[2] * (z - s);
    float highZ = plane[2] * (z + s);
    float d = plane[3];
    return lowX + lowY + lowZ + d > 0.0f || highX + lowY + lowZ + d > 0.0f ||
           lowX + highY + lowZ + d > 0.0f || highX + highY + lowZ + d > 0.0f ||
           lowX + lowY + highZ + d > 0.0f || highX + lowY + highZ + d > 0.0f ||
           lowX + highY + highZ + d > 0.0f || highX + highY + highZ + d > 0.0f;
}

} // namespace

void Frustum::Extract() {
    float projection[16];
    float modelview[16];
    float clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    MultiplyClipMatrix(projection, modelview, clip);
    for (int side = 0; side < 6; ++side) {
        const PlaneSource& source = kPlaneSources[side];
        for (int column = 0; column < 4; ++column) {
            planes[side][column] =
                clip[4 * column + 3] + source.sign * clip[4 * column + source.row];
        }
        NormalizePlane(planes, side);
    }
}

// The test is conservative: a cube is dropped only when a single plane has it wholly outside.
bool Frustum::ContainsCube(float x, float y, float z, float s) const {
    for (const float* plane : planes) {
        if (!HasCornerInside(plane, x, y, z, s)) {
            return false;
        }
    }
    return true;
}

Frustum Frustum::InStretchedHeights(float factor) const {
    Frustum stretched = *this;
    for (int side = 0; side < 6; ++side) {
        stretched.planes[side][1] *= factor;
        NormalizePlane(stretched.planes, side);
    }
    return stretched;
}
