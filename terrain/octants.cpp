#include "terrain/octants.h"

#include <algorithm>

namespace {

// The octants, as a bit set over octant numbers, that take `side` of the centre along one
// axis (0 for x, 1 for y, 2 for z).
constexpr unsigned OctantsOnSide(int axis, float side) {
    unsigned octants = 0;
    for (int k = 0; k < 8; ++k) {
        const OctantSides& sides = kOctants[k];
        float octantSide = axis == 0 ? sides.x : axis == 1 ? sides.y : sides.z;
        if (octantSide == side) {
            octants |= 1u << k;
        }
    }
    return octants;
}

// Per axis, the octants on the low side of the centre and those on the high side.
struct AxisOctants {
    unsigned low;
    unsigned high;
};
constexpr AxisOctants kAxisOctants[3] = {{OctantsOnSide(0, -1), OctantsOnSide(0, 1)},
                                         {OctantsOnSide(1, -1), OctantsOnSide(1, 1)},
                                         {OctantsOnSide(2, -1), OctantsOnSide(2, 1)}};

// The octants whose test along one axis a coordinate passes: both sides when it lies on the
// dividing plane.
constexpr unsigned OctantsAlong(bool atMost, bool atLeast, const AxisOctants& axis) {
    return (atMost ? axis.low : 0u) | (atLeast ? axis.high : 0u);
}

// The octants of a vertex from its six inclusive tests against the centre, two bits an axis
// (bit 0 "at most", bit 1 "at least"; x, then y, then z): bit k is set when the vertex passes
// all three tests of octant k.
struct VertexOctants {
    unsigned char octants[64];
};
constexpr VertexOctants MakeVertexOctants() {
    VertexOctants table{};
    for (unsigned tests = 0; tests < 64; ++tests) {
        unsigned octants = ~0u;
        for (int axis = 0; axis < 3; ++axis) {
            unsigned pair = tests >> (2 * axis);
            octants &= OctantsAlong(pair & 1u, pair & 2u, kAxisOctants[axis]);
        }
        table.octants[tests] = static_cast<unsigned char>(octants);
    }
    return table;
}
constexpr VertexOctants kVertexOctants = MakeVertexOctants();

// Without branches, so that the unpredictable outcome of each test costs nothing.
unsigned OctantsOfVertex(const Vector3& vertex, const Vector3& centre) {
    unsigned tests = static_cast<unsigned>(vertex.x <= centre.x) |
                     static_cast<unsigned>(vertex.x >= centre.x) << 1 |
                     static_cast<unsigned>(vertex.y <= centre.y) << 2 |
                     static_cast<unsigned>(vertex.y >= centre.y) << 3 |
                     static_cast<unsigned>(vertex.z <= centre.z) << 4 |
                     static_cast<unsigned>(vertex.z >= centre.z) << 5;
    return kVertexOctants.octants[tests];
}

// A patch enters every octant that one of its nine vertices falls into.
unsigned OctantsOfPatch(const Vector3* patchVertices, const Vector3& centre) {
    unsigned octants = 0;
    for (int q = 0; q < 9; ++q) {
        octants |= OctantsOfVertex(patchVertices[q], centre);
    }
    return octants;
}

// The octants that every vertex of a patch passes along one axis, when they all pass the same
// ones: its box lies wholly on one side of the centre, or is flat on this axis. Otherwise all
// eight, which leaves the decision to the other axes, and `reaches` counts the axis.
unsigned OctantsAlongBox(float least, float largest, float centre, const AxisOctants& axis,
                         int* reaches) {
    if (largest < centre || least > centre || least == largest) {
        return OctantsAlong(least <= centre, least >= centre, axis);
    }
    ++*reaches;
    return 0xFFu;
}

// When the box reaches across at most one plane, a vertex passes the tests of the other two
// axes exactly as the box does, and along that one axis some vertex lies on each side (or
// on the plane), so the box's octants are the patch's own.
unsigned OctantsOfBoundedPatch(const Vector3* patchVertices, const PatchBounds& box,
                               const Vector3& centre) {
    int reaches = 0;
    unsigned octants =
        OctantsAlongBox(box.least[0], box.largest[0], centre.x, kAxisOctants[0], &reaches) &
        OctantsAlongBox(box.least[1], box.largest[1], centre.y, kAxisOctants[1], &reaches) &
        OctantsAlongBox(box.least[2], box.largest[2], centre.z, kAxisOctants[2], &reaches);
    return reaches <= 1 ? octants : OctantsOfPatch(patchVertices, centre);
}

} // namespace

void MeasurePatchBounds(const Vector3* vertices, std::size_t first, std::size_t count,
                        PatchBounds* bounds) {
    for (std::size_t p = first; p < first + count; ++p) {
        const Vector3* patch = vertices + p * 9;
        float least[3] = {patch[0].x, patch[0].y, patch[0].z};
        float largest[3] = {patch[0].x, patch[0].y, patch[0].z};
        for (int q = 1; q < 9; ++q) {
            const float coordinates[3] = {patch[q].x, patch[q].y, patch[q].z};
            for (int axis = 0; axis < 3; ++axis) {
                least[axis] = std::min(least[axis], coordinates[axis]);
                largest[axis] = std::max(largest[axis], coordinates[axis]);
            }
        }
        bounds[p] = {{least[0], least[1], least[2]}, {largest[0], largest[1], largest[2]}};
    }
}

void ClassifyPatches(const int* patches, std::size_t count, const PatchGeometry& mesh,
                     const Vector3& centre, std::uint8_t* octants, OctantCounts* counts) {
    for (std::size_t n = 0; n < count; ++n) {
        std::size_t patch = static_cast<std::size_t>(patches[n]);
        const Vector3* patchVertices = mesh.vertices + patch * 9;
        unsigned patchOctants =
            mesh.bounds == nullptr
                ? OctantsOfPatch(patchVertices, centre)
                : OctantsOfBoundedPatch(patchVertices, mesh.bounds[patch], centre);
        octants[n] = static_cast<std::uint8_t>(patchOctants);
        for (int k = 0; k < 8; ++k) {
            (*counts)[k] += (patchOctants >> k) & 1u;
        }
    }
}

void ScatterPatches(const int* patches, std::size_t count, const std::uint8_t* octants,
                    std::array<int*, 8>* cursors) {
    for (std::size_t n = 0; n < count; ++n) {
        for (int k = 0; k < 8; ++k) {
            if ((octants[n] >> k) & 1u) {
                *(*cursors)[k]++ = patches[n];
            }
        }
    }
}
