#pragma once

struct Terrain;
struct OctreeNode;

// The textured draw routine: like the plain one, with each vertex's texture coordinate sent
// before it.
void DrawPatchesTextured(const Terrain& terrain, const OctreeNode& node);
