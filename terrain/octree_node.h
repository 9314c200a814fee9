#pragma once

#include "view/vector3.h"

#include <array>
#include <memory>
#include <vector>

struct Frustum;
struct Terrain;
struct OctreeNode;
struct PatchGeometry;
struct ThreadTeam;

// Draws the patches of a visible leaf, inside the frame's triangle batch.
using DrawRoutine = void (*)(const Terrain& terrain, const OctreeNode& node);

// A cube of the terrain octree. Inner nodes have eight children in octant order; leaves list
// the patches that have at least one vertex inside their cube, so a patch straddling a
// dividing plane is listed in every leaf it reaches.
//
// While the tree is built, a node's patch membership is the ascending list of its patch
// numbers, handed down by value: a child's list is formed from its parent's by testing only
// the nine vertices of the parent's patches, and the parent's list is dropped before its
// children are built. Membership thus costs memory in proportion to the patches a node
// holds, and a split costs time in proportion to them, never to the whole mesh. Subtrees
// depend only on their node's place and patches, so the build shares them out between
// threads; the tree comes out the same on any number of them.
struct OctreeNode {
    // The leaf limits, the same for every node: a node this deep is a leaf whatever its patch
    // count, and a node with at most maxPatches patches is a leaf.
    static constexpr int maxDepth = 10;
    static constexpr int maxPatches = 100;

    int depth = 0;
    bool subdivided = false;
    float width = 0.0f;
    Vector3 centre;
    std::array<std::unique_ptr<OctreeNode>, 8> children;
    // Not owned.
    const Terrain* terrain = nullptr;
    int patchCount = 0;
    // A leaf's patches as first-vertex indices (9 x patch number), ascending.
    std::vector<int> patchList;
    DrawRoutine drawRoutine = nullptr;

    // A node for `terrain` at `depth`, placed at the origin with no width and no patches.
    OctreeNode(const Terrain& terrain, int depth);

    // Builds the whole tree under this root over every patch of the terrain's mesh, on as
    // many threads as the process has cores, or fewer for a small mesh.
    bool BuildRoot();
    // BuildRoot on `threads` threads (1: on the calling thread alone).
    bool BuildRootOnThreads(int threads);
    // Sets the root's centre to the mean of all mesh vertices and its width to twice the
    // largest truncated offset of a vertex from it along any axis, the offsets measured on the
    // team's threads.
    void ComputeBoundingCube(ThreadTeam* team);
    // Makes the node a leaf over `patches` (ascending patch numbers), or splits it and builds
    // its children depth first. `mesh` is the terrain's mesh with the boxes of its patches.
    void Subdivide(std::vector<int> patches, const PatchGeometry& mesh);
    // Whether a node holding `count` patches is a leaf.
    bool IsLeafFor(std::size_t count) const;
    // Creates, places and subdivides the child of `octant` over `patches`.
    void CreateChild(std::vector<int> patches, int octant, const PatchGeometry& mesh);
    // Creates and places the child of `octant`, with no patches yet, and returns it.
    OctreeNode* AddChild(int octant);
    void PlaceInParent(const Vector3& parentCentre, float parentWidth, int octant);
    void BuildPatchList(std::vector<int> patches);
    // Picks the textured or plain routine from the terrain's flag, here and in every
    // descendant.
    void UpdateDrawRoutine();
    // Draws the visible leaves under this node, skipping every cube the frustum rejects.
    void CullAndDraw(const Frustum& frustum) const;
};
