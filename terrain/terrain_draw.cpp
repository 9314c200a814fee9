#include "terrain/terrain_draw.h"

#include "platform/gl.h"
#include "terrain/octree_node.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"
#include "view/frustum.h"

void Terrain::Draw(const Frustum& frustum, bool texturing) const {
    glPushAttrib(GL_CURRENT_BIT);
    if (textured) {
        // The current colour is left as it is: it tints the texture.
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureName));
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.0f, 1.0f, 0.0f);
    }
    // One batch holds every triangle of every visible patch of the frame.
    glBegin(GL_TRIANGLES);
    if (root != nullptr) {
        root->CullAndDraw(frustum);
    }
    glEnd();
    // Brings back the colour and texture coordinate; the texturing enable is not among them.
    glPopAttrib();
    if (!texturing) {
        glDisable(GL_TEXTURE_2D);
    }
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
    if (!terrain->vertices.empty() && drawRoutine != nullptr) {
        drawRoutine(*terrain, *this);
    }
}

void DrawPatchesPlain(const Terrain& terrain, const OctreeNode& node) {
    const Vector3* mesh = terrain.vertices.data();
    for (int first : node.patchList) {
        for (int q : kPatchTriangleVertices) {
            const Vector3& vertex = mesh[first + q];
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
    }
}
