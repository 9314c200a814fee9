#pragma once

#include "terrain/octree_node.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Frustum;
struct Terrain;

// What the terrain's octree is made of, and what the terrain costs to keep.
struct OctreeSurvey {
    int patches = 0;
    int nodes = 0;
    int leaves = 0;
    int deepest = 0;
    // Leaf list entries: patches straddling dividing planes count once per leaf.
    std::int64_t listedPatches = 0;
    // Heap bytes kept: the vertex array, the texture-coordinate table, and the nodes with
    // their leaf lists.
    std::size_t meshBytes = 0;
    std::size_t tableBytes = 0;
    std::size_t treeBytes = 0;
};

OctreeSurvey SurveyOctree(const Terrain& terrain);

// What drawing the terrain does with a frustum, found by a walk that takes the same decisions
// as OctreeNode::CullAndDraw: every node reached is tested, subdivided nodes pass the walk on
// to their children in octant order, and leaves that pass send their lists.
struct FrameWalk {
    std::int64_t cubeTests = 0;
    std::int64_t nodesPassed = 0;
    std::int64_t leavesDrawn = 0;
    // List entries sent, each patch once per visible leaf that lists it.
    std::int64_t patchesSent = 0;
    std::int64_t distinctPatches = 0;
};

// With `visiblePatches`, also appends every patch that the walk sends, once, as its
// first-vertex index, in the order the patches are first sent.
FrameWalk WalkLikeDraw(const Terrain& terrain, const Frustum& frustum,
                       std::vector<int>* visiblePatches);

// Gives `node` and all its descendants the routine.
void SetDrawRoutines(OctreeNode& node, DrawRoutine routine);
