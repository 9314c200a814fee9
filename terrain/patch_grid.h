#pragma once

// The grid of patches a heightmap gives, and where the terrain texture lies on it. The viewer,
// the scene generator and the importer all take these from here, so that the textures the
// tools paint land where the viewer stretches them.

// How many patches the mesh has along one axis of a heightmap of `samples` samples with patch
// origins `step` samples apart (step at least 1). A patch spans two half steps, so only about
// the first half of the map along each axis is used: with 1024 samples and step 16, 31 patches
// reaching sample 496.
constexpr int PatchesAlong(int samples, int step) {
    return (samples / step - 1) / 2;
}

// The world units the mesh covers along that axis, from 0: its patches' origins `step` apart.
constexpr int MeshExtent(int samples, int step) {
    return PatchesAlong(samples, step) * step;
}

struct TexCoord {
    float u;
    float v;
};

// The texture is stretched once over the whole mesh, which covers x = 0 to extentX and z = 0
// to extentZ: the point (x, z) gets u = x / extentX and v = 1 - z / extentZ, so that v = 0,
// the texture's first stored row, lies along the far edge z = extentZ.

// The texture coordinate of inner vertex (r, c) of the patch in row i and column j, on a grid
// whose patches are uStep = 1 / across wide and vStep = 1 / down deep: u = (j + c / 2) / across
// and v = 1 - (i + r / 2) / down, which is the rule above for an even step.
inline TexCoord GridTexCoord(float uStep, float vStep, int i, int j, int r, int c) {
    return {j * uStep + c * (uStep * 0.5f), 1.0f - (i * vStep + r * (vStep * 0.5f))};
}

// The rule turned round, for the tools that paint a texture `size` texels a side: the mesh
// point under the centre of texel column `column` (u = (column + 0.5) / size) and of stored
// row `row` (v = (row + 0.5) / size). Worked in double and rounded once.
inline float TexelCentreX(int extentX, int column, int size) {
    return static_cast<float>(extentX * ((column + 0.5) / size));
}
inline float TexelCentreZ(int extentZ, int row, int size) {
    return static_cast<float>(extentZ * (1.0 - (row + 0.5) / size));
}
