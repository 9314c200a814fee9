#pragma once

struct Terrain;
struct OctreeNode;

// The untextured draw routine: the eight triangles of every patch the leaf lists, in list
// order, positions only.
void DrawPatchesPlain(const Terrain& terrain, const OctreeNode& node);
