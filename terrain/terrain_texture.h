#pragma once

struct Terrain;
struct OctreeNode;
struct TexCoord;

// The texture coordinate of inner vertex (r, c) of the patch in row i and column j, on a grid
// whose patches are uStep = 1 / across wide and vStep = 1 / down deep: u = (j + c / 2) / across
// along x and v = 1 - (i + r / 2) / down along z, so that the texture's first row lies at the
// far edge.
TexCoord GridTexCoord(float uStep, float vStep, int i, int j, int r, int c);

// The textured draw routine: like the plain one, with each vertex's texture coordinate sent
// before it.
void DrawPatchesTextured(const Terrain& terrain, const OctreeNode& node);
