#include "terrain/lod_draw.h"

#include "platform/gl.h"
#include "terrain/terrain_draw_state.h"
#include "terrain/terrain_lod.h"

#include <cstddef>
#include <cstdint>

static_assert(sizeof(LodVertex) == 5 * sizeof(float), "the vertices go to GL as packed floats");

void LodDrawing::Forget() {
    buffers = GLBufferObjects{};
    buffersTried = false;
    vertexBuffer = 0;
    indexBuffer = 0;
}

bool LodDrawing::UploadVertices(const TerrainLod& lod) {
    GLuint names[2] = {0, 0};
    buffers.genBuffers(2, names);
    while (glGetError() != GL_NO_ERROR) {
    }
    buffers.bindBuffer(GL_ARRAY_BUFFER, names[0]);
    buffers.bufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(lod.VertexCount() * sizeof(LodVertex)),
                       lod.vertices.get(), GL_STATIC_DRAW);
    bool stored = glGetError() == GL_NO_ERROR;
    buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (!stored) {
        // Too large for the driver: the client arrays do the drawing.
        buffers.deleteBuffers(2, names);
        return false;
    }
    vertexBuffer = names[0];
    indexBuffer = names[1];
    return true;
}

void LodDrawing::DrawElements(const TerrainLod& lod, bool withTexCoords, bool cull) {
    if (!buffersTried) {
        buffersTried = true;
        if (buffers.Load()) {
            UploadVertices(lod);
        }
    }
    bool fromBuffers = lod.allowBufferObjects && vertexBuffer != 0;
    const char* base = reinterpret_cast<const char*>(lod.vertices.get());
    const void* list = lod.indices.get();
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        // A new store each frame, so that the driver need not wait for the last frame's.
        buffers.bufferData(GL_ELEMENT_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(lod.indexCount) * sizeof(std::uint32_t),
                           lod.indices.get(), GL_STREAM_DRAW);
        base = nullptr;
        list = nullptr;
    }
    if (cull) {
        // The triangles are wound counter-clockwise seen from above, as OpenGL's front faces.
        glPushAttrib(GL_POLYGON_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, x));
    if (withTexCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, u));
    }
    glDrawElements(GL_TRIANGLES, lod.indexCount, GL_UNSIGNED_INT, list);
    glPopClientAttrib();
    if (cull) {
        glPopAttrib();
    }
    if (fromBuffers) {
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    drewFromBuffers = fromBuffers;
}

void LodDrawing::ReleaseBuffers() {
    if (vertexBuffer != 0) {
        GLuint names[2] = {vertexBuffer, indexBuffer};
        buffers.deleteBuffers(2, names);
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    buffersTried = false;
}

void TerrainLod::Draw(bool texturing) {
    bool textured = BeginTerrainDrawState(terrain);
    if (indexCount > 0) {
        drawing.DrawElements(*this, textured, allowBackFaceCulling && eyeAboveGrid);
    }
    EndTerrainDrawState(texturing);
}

void TerrainLod::ReleaseBuffers() {
    drawing.ReleaseBuffers();
}
