#pragma once

#include "terrain/terrain.h"
#include "view/vector3.h"

#include <string>
#include <vector>

// The terrains that tests and benchmarks load whole: the mesh and its octree, made as the
// viewer makes them for its designed drawing (Terrain::LoadMesh at start-up, then
// Terrain::BuildOctreeDrawing), so that the heightmap is read by the viewer's own rule.

// Loads the map's mesh and builds the octree over it. False as LoadMesh refuses, with `why`
// (when not null) saying why, or when the octree finds no memory.
bool LoadHeightmap(Terrain* terrain, const char* path, int width, int height, int step,
                   std::string* why = nullptr);

// Takes a bare vertex list, whole patches of nine vertices with no patch counts, as the mesh
// and builds the octree over it.
void BuildMeshFromList(Terrain* terrain, const std::vector<Vector3>& list);
