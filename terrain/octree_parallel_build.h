#pragma once

#include <vector>

struct OctreeNode;
struct ThreadTeam;

// Builds the tree under `root`, already placed, over `patches` (ascending patch numbers),
// exactly as root->Subdivide(patches) does, on the threads of `team`. Nodes too large to be
// one thread's share are split level by level, every thread sorting a run of their patches;
// the subtrees under them are then built whole, one thread each, largest first.
void BuildInParallel(OctreeNode* root, std::vector<int> patches, ThreadTeam* team);
