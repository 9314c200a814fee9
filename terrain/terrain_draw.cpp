#include "terrain/terrain_draw.h"

#include "platform/end_request.h"
#include "platform/gl.h"
#include "terrain/octree_node.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw_state.h"
#include "view/frustum.h"

void Terrain::Draw(const Frustum& frustum, bool texturing) const {
    // State is set before glBegin because OpenGL refuses enables and texture binds inside a batch.
    BeginTerrainDrawState(this);
    // One batch holds every triangle of every visible patch of the frame.
    glBegin(GL_TRIANGLES);
    if (root != nullptr) {
        root->CullAndDraw(frustum);
    }
    glEnd();
    EndTerrainDrawState(texturing);
}

void OctreeNode::CullAndDraw(const Frustum& frustum) const {
    if (!frustum.ContainsCube(centre.x, centre.y, centre.z, width * 0.5f)) {
        return;
    }
    if (subdivided) {
        for (const std::unique_ptr<OctreeNode>& child : children) {
            child->CullAndDraw(frustum);
        }
        return;
    }
    // Between leaves the frame gives way to the user's asking the program to end, which
    // otherwise would wait for the rest of a frame of many seconds.
    if (!terrain->vertices.empty() && drawRoutine != nullptr && !PlatformIsEndAsked()) {
        drawRoutine(*terrain, *this);
    }
}

void DrawPatchesPlain(const Terrain& terrain, const OctreeNode& node) {
    const Vector3* mesh = terrain.vertices.data();
    // A patch listed in several visible leaves is drawn once for each. Entries are already vertex
    // indices: patch 2 is stored as 18, so q = 4 reads vertex 22.
    for (int first : node.patchList) {
        for (int q : kPatchTriangleVertices) {
            const Vector3& vertex = mesh[first + q];
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
    }
}
