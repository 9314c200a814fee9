/*
 * Builds terrains in two steps, mesh before octree; a refused mesh skips the octree, leaving `why`
 * to LoadMesh.
 */
#include "tests/terrain/terrain_load.h"

bool LoadHeightmap(Terrain* terrain, const char* path, int width, int height, int step,
                   std::string* why) {
    return terrain->LoadMesh(path, width, height, step, why) && terrain->BuildOctreeDrawing();
}

void BuildMeshFromList(Terrain* terrain, const std::vector<Vector3>& list) {
    terrain->vertices = list;
    terrain->BuildOctree();
}
