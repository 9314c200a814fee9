#include "bench/octree_survey.h"

#include "terrain/terrain.h"
#include "view/frustum.h"

#include <algorithm>

namespace {

void SurveyNode(const OctreeNode& node, OctreeSurvey* survey) {
    survey->nodes++;
    survey->deepest = std::max(survey->deepest, node.depth);
    survey->retainedBytes += sizeof(OctreeNode) + node.patchList.capacity() * sizeof(int);
    if (!node.subdivided) {
        survey->leaves++;
        survey->listedPatches += static_cast<std::int64_t>(node.patchList.size());
        return;
    }
    survey->splits++;
    for (const auto& child : node.children) {
        SurveyNode(*child, survey);
    }
}

} // namespace

OctreeSurvey SurveyOctree(const Terrain& terrain) {
    OctreeSurvey survey;
    survey.retainedBytes = terrain.vertices.capacity() * sizeof(Vector3) +
                           terrain.texCoords.capacity() * sizeof(TexCoord);
    if (terrain.root != nullptr) {
        SurveyNode(*terrain.root, &survey);
    }
    return survey;
}

std::int64_t VisiblePatches(const OctreeNode& node, const Frustum& frustum) {
    if (!frustum.ContainsCube(node.centre.x, node.centre.y, node.centre.z, node.width * 0.5f)) {
        return 0;
    }
    if (!node.subdivided) {
        return static_cast<std::int64_t>(node.patchList.size());
    }
    std::int64_t patches = 0;
    for (const auto& child : node.children) {
        patches += VisiblePatches(*child, frustum);
    }
    return patches;
}
