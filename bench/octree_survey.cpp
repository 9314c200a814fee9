/*
 * Measures a terrain's octree without drawing it. SurveyOctree totals nodes, leaves and bytes over
 * the whole tree, while WalkLikeDraw carries one Walk through WalkNode and SendLeaf, cutting off
 * branches that the frustum rejects. SetDrawRoutines changes the field that helps decide whether a
 * visible leaf sends its list. A terrain with no root gives zero node and walk counts.
 */
#include "bench/octree_survey.h"

#include "terrain/terrain.h"
#include "view/frustum.h"

#include <algorithm>

namespace {

void SurveyNode(const OctreeNode& node, OctreeSurvey* survey) {
    survey->nodes++;
    survey->deepest = std::max(survey->deepest, node.depth);
    // Capacity, not size, since allocated heap is what is counted; the lists of subdivided nodes
    // are included too.
    survey->treeBytes += sizeof(OctreeNode) + node.patchList.capacity() * sizeof(int);
    if (!node.subdivided) {
        survey->leaves++;
        survey->listedPatches += static_cast<std::int64_t>(node.patchList.size());
        return;
    }
    for (const auto& child : node.children) {
        SurveyNode(*child, survey);
    }
}

struct Walk {
    const Terrain& terrain;
    const Frustum& frustum;
    std::vector<int>* visiblePatches;
    std::vector<bool> patchSent;
    FrameWalk result;
};

void SendLeaf(const OctreeNode& leaf, Walk* walk) {
    walk->result.leavesDrawn++;
    for (int first : leaf.patchList) {
        walk->result.patchesSent++;
        // List entries are first-vertex indices at nine vertices a patch, so entry 18 is patch 2.
        // A patch listed by two visible leaves adds 2 to patchesSent but 1 to distinctPatches.
        if (walk->patchSent[first / 9]) {
            continue;
        }
        walk->patchSent[first / 9] = true;
        walk->result.distinctPatches++;
        if (walk->visiblePatches != nullptr) {
            walk->visiblePatches->push_back(first);
        }
    }
}

void WalkNode(const OctreeNode& node, Walk* walk) {
    walk->result.cubeTests++;
    // A rejected cube ends the walk for its whole subtree, so no descendant is tested or counted.
    if (!walk->frustum.ContainsCube(node.centre.x, node.centre.y, node.centre.z,
                                    node.width * 0.5f)) {
        return;
    }
    walk->result.nodesPassed++;
    if (node.subdivided) {
        for (const auto& child : node.children) {
            WalkNode(*child, walk);
        }
        return;
    }
    // A leaf without a draw routine still counts in nodesPassed, but sends nothing.
    if (!walk->terrain.vertices.empty() && node.drawRoutine != nullptr) {
        SendLeaf(node, walk);
    }
}

} // namespace

OctreeSurvey SurveyOctree(const Terrain& terrain) {
    OctreeSurvey survey;
    survey.patches = terrain.vertexCount / 9;
    survey.meshBytes = terrain.vertices.capacity() * sizeof(Vector3);
    survey.tableBytes = terrain.texCoords.capacity() * sizeof(TexCoord);
    if (terrain.root != nullptr) {
        SurveyNode(*terrain.root, &survey);
    }
    return survey;
}

FrameWalk WalkLikeDraw(const Terrain& terrain, const Frustum& frustum,
                       std::vector<int>* visiblePatches) {
    Walk walk{terrain, frustum, visiblePatches,
              std::vector<bool>(static_cast<std::size_t>(terrain.vertexCount / 9)), FrameWalk{}};
    if (terrain.root != nullptr) {
        WalkNode(*terrain.root, &walk);
    }
    return walk.result;
}

void SetDrawRoutines(OctreeNode& node, DrawRoutine routine) {
    node.drawRoutine = routine;
    if (node.subdivided) {
        for (auto& child : node.children) {
            SetDrawRoutines(*child, routine);
        }
    }
}
