#include "terrain/terrain_texture.h"

#include "media/diagnostics.h"
#include "media/texture_manager.h"
#include "platform/gl.h"
#include "terrain/memory_fit.h"
#include "terrain/octree_node.h"
#include "terrain/patch_grid.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"

#include <new>
#include <string>

namespace {

// Entry 9 x (i x across + j) + 3r + c gets the coordinate of its vertex, filled in mesh order
// and stopping at the table's end.
void FillTexCoordTable(int across, int down, std::vector<TexCoord>* table) {
    if (across <= 0 || down <= 0) {
        return;
    }
    float uStep = 1.0f / static_cast<float>(across);
    float vStep = 1.0f / static_cast<float>(down);
    std::size_t entry = 0;
    for (int i = 0; i < down; ++i) {
        for (int j = 0; j < across; ++j) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    if (entry == table->size()) {
                        return;
                    }
                    (*table)[entry++] = GridTexCoord(uStep, vStep, i, j, r, c);
                }
            }
        }
    }
}

} // namespace

bool Terrain::ApplyTexture(const char* path, int across, int down, bool buildTable,
                           std::string* refusal) {
    patchesAcross = across;
    patchesDown = down;
    // -1 asks for a new texture name; a failed load leaves -1, and the terrain is textured all
    // the same.
    std::string why;
    textureName = TextureManager::Instance()->LoadTexture(path, -1, false, &why);
    if (textureName == -1) {
        ReportFileProblem("texture", path, why);
    }
    if (refusal != nullptr) {
        *refusal = textureName == -1 ? why : "";
    }
    hasTexCoordTable = buildTable && BuildTexCoordTable();
    textured = true;
    if (root != nullptr) {
        root->UpdateDrawRoutine();
    }
    return true;
}

// A mesh this large may leave no memory for the table; the coordinates are then computed for
// each vertex as it is drawn.
bool Terrain::BuildTexCoordTable() {
    auto count = static_cast<std::size_t>(vertexCount);
    bool had = false;
    if (CanHold(count * sizeof(TexCoord))) {
        try {
            texCoords.assign(count, TexCoord{0.0f, 0.0f});
            had = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!had) {
        WriteDiagnostic("no memory for the texture coordinates of %d vertices; they are computed "
                        "as the terrain is drawn",
                        vertexCount);
        return false;
    }
    FillTexCoordTable(patchesAcross, patchesDown, &texCoords);
    return true;
}

void Terrain::GetTexCoord(TexCoord* out, int vertexIndex) const {
    if (!textured || vertexIndex < 0 || vertexIndex >= vertexCount) {
        return;
    }
    if (hasTexCoordTable) {
        // A table made before the mesh was loaded is shorter than the mesh.
        if (static_cast<std::size_t>(vertexIndex) < texCoords.size()) {
            *out = texCoords[vertexIndex];
        }
        return;
    }
    // Without patch counts there is no grid to stretch the texture over.
    if (patchesAcross <= 0 || patchesDown <= 0) {
        return;
    }
    int patch = vertexIndex / 9;
    int q = vertexIndex % 9;
    int i = patch / patchesAcross;
    int j = patch % patchesAcross;
    int r = q / 3;
    int c = q % 3;
    *out = GridTexCoord(1.0f / static_cast<float>(patchesAcross),
                        1.0f / static_cast<float>(patchesDown), i, j, r, c);
}

void DrawPatchesTextured(const Terrain& terrain, const OctreeNode& node) {
    const Vector3* mesh = terrain.vertices.data();
    TexCoord coord{0.0f, 0.0f};
    for (int first : node.patchList) {
        for (int q : kPatchTriangleVertices) {
            // Fetched anew for every use, the centre's eight times a patch.
            terrain.GetTexCoord(&coord, first + q);
            glTexCoord2f(coord.u, coord.v);
            const Vector3& vertex = mesh[first + q];
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
    }
}
