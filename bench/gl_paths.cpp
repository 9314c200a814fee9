/*
 * Draws one indexed triangle list by four routes: client arrays, immediate mode, static buffers
 * and a display list. The two array routes share EnableArrays, which saves client state that the
 * caller must pop after its draw. Upload and Compile take in the mesh, so the matching Draw
 * methods no longer read the caller's memory, and both begin with Release so that they can be run
 * again. All of it needs a current GL context.
 */
#define GL_GLEXT_PROTOTYPES

#include "bench/gl_paths.h"

#include <GL/glext.h>

#include <cstring>

namespace {

// The stride is in bytes, so the step is taken on a char pointer: index 2 at stride 20 lies 40
// bytes in.
const float* Position(const IndexedTriangles& triangles, GLuint index) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(triangles.positions) +
                                          index * triangles.positionStride);
}

const float* TexCoord(const IndexedTriangles& triangles, GLuint index) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(triangles.texCoords) +
                                          index * triangles.texCoordStride);
}

void EnableArrays(const void* positions, GLsizei positionStride, const void* texCoords,
                  GLsizei texCoordStride) {
    // Saves the enables and pointers set below; each call needs a glPopClientAttrib once the draw
    // is done, or saved states pile up on GL's client attribute stack.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With a vertex buffer bound, both pointers count as byte offsets into it; with none bound,
    // they are addresses in the caller's memory.
    glVertexPointer(3, GL_FLOAT, positionStride, positions);
    glTexCoordPointer(2, GL_FLOAT, texCoordStride, texCoords);
}

} // namespace

void DrawWithClientArrays(const IndexedTriangles& triangles) {
    EnableArrays(triangles.positions, static_cast<GLsizei>(triangles.positionStride),
                 triangles.texCoords, static_cast<GLsizei>(triangles.texCoordStride));
    glDrawElements(GL_TRIANGLES, triangles.IndexCount(), GL_UNSIGNED_INT, triangles.indices.data());
    glPopClientAttrib();
}

void DrawInImmediateMode(const IndexedTriangles& triangles) {
    glBegin(GL_TRIANGLES);
    for (GLuint index : triangles.indices) {
        const float* coord = TexCoord(triangles, index);
        const float* vertex = Position(triangles, index);
        // glVertex3f emits the corner with the current texture coordinate, so the coordinate has
        // to be set first.
        glTexCoord2f(coord[0], coord[1]);
        glVertex3f(vertex[0], vertex[1], vertex[2]);
    }
    glEnd();
}

namespace {

// Writes `count` attributes of `floats` floats each, `stride` bytes apart in `from`, packed
// into the bound vertex buffer at `offset`; packed ones go straight from the caller's memory.
void StoreAttribute(std::size_t offset, const float* from, std::size_t stride, std::size_t floats,
                    std::size_t count) {
    const std::size_t bytes = floats * sizeof(float);
    if (stride == bytes) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                        static_cast<GLsizeiptr>(count * bytes), from);
        return;
    }
    // With three floats taken from a 20-byte stride, bytes 0, 20 and 40 of the source land at 0,
    // 12 and 24.
    std::vector<float> packed(count * floats);
    for (std::size_t v = 0; v < count; ++v) {
        std::memcpy(&packed[v * floats], reinterpret_cast<const char*>(from) + v * stride, bytes);
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(count * bytes), packed.data());
}

} // namespace

void StaticBuffers::Upload(const IndexedTriangles& triangles) {
    Release();
    std::size_t count = triangles.vertexCount;
    indexCount = triangles.IndexCount();
    bool interleaved = triangles.positionStride == triangles.texCoordStride &&
                       triangles.texCoords == triangles.positions + 3;
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    if (interleaved) {
        positionStride = texCoordStride = static_cast<GLsizei>(triangles.positionStride);
        texCoordOffset = 3 * sizeof(float);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * triangles.positionStride),
                     triangles.positions, GL_STATIC_DRAW);
    } else {
        // For 100 vertices the positions fill bytes 0 to 1199, the texture coordinates start at
        // 1200 and the buffer takes 2000. Both strides stay 0 after Release, which GL reads as
        // tightly packed.
        texCoordOffset = count * 3 * sizeof(float);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 5 * sizeof(float)), nullptr,
                     GL_STATIC_DRAW);
        StoreAttribute(0, triangles.positions, triangles.positionStride, 3, count);
        StoreAttribute(texCoordOffset, triangles.texCoords, triangles.texCoordStride, 2, count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(triangles.indices.size() * sizeof(GLuint)),
                 triangles.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void StaticBuffers::Draw() const {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    EnableArrays(nullptr, positionStride, reinterpret_cast<const void*>(texCoordOffset),
                 texCoordStride);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glPopClientAttrib();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void StaticBuffers::Release() {
    // Upload creates both names together, so testing one covers both.
    if (vertexBuffer != 0) {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
    }
    *this = StaticBuffers{};
}

void CompiledList::Compile(const IndexedTriangles& triangles) {
    Release();
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // The list records the values passed to these calls, so later changes to the triangles don't
    // reach it.
    DrawInImmediateMode(triangles);
    glEndList();
}

void CompiledList::Draw() const {
    glCallList(list);
}

void CompiledList::Release() {
    if (list != 0) {
        glDeleteLists(list, 1);
    }
    // Zero marks no list, so a second Release deletes nothing.
    list = 0;
}
