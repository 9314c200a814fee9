#pragma once

#include <cstddef>
#include <cstdint>

struct Frustum;
struct OctreeNode;
struct Terrain;

// What the terrain's octree is made of, and what it costs to keep.
struct OctreeSurvey {
    int nodes = 0;
    int leaves = 0;
    int splits = 0;
    int deepest = 0;
    // Leaf list entries: patches straddling dividing planes count once per leaf.
    std::int64_t listedPatches = 0;
    // Heap bytes the terrain keeps: vertex array, texture-coordinate table, nodes, leaf lists.
    std::size_t retainedBytes = 0;
};

OctreeSurvey SurveyOctree(const Terrain& terrain);

// The patches that drawing sends with this frustum: the entries of every leaf it reaches.
std::int64_t VisiblePatches(const OctreeNode& node, const Frustum& frustum);
