#pragma once

#include <vector>

struct OctreeNode;
struct PatchGeometry;
struct ThreadTeam;

// Builds the tree under `root`, already placed, over `patches` (ascending patch numbers) of
// `mesh`, exactly as root->Subdivide(patches, mesh) does, on the threads of `team`. Nodes too large
// to be one thread's share are split level by level, every thread sorting a run of their patches;
// the subtrees under them are then built whole, one thread each, largest first.
void BuildInParallel(OctreeNode* root, std::vector<int> patches, const PatchGeometry& mesh,
                     ThreadTeam* team);
