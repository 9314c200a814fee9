#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The ways the benchmarks draw a list of textured triangles, for comparing the renderers'
// own GL paths against the fastest way to draw the same triangles. The triangles are indices
// into vertex arrays of positions (three floats) and texture coordinates (two floats), each
// with its stride in bytes. Every way draws GL_TRIANGLES with the current state (texture and
// colour as the caller set them) and leaves the client state and the bound buffers as it found
// them.
struct IndexedTriangles {
    const float* positions = nullptr;
    std::size_t positionStride = 0;
    const float* texCoords = nullptr;
    std::size_t texCoordStride = 0;
    std::size_t vertexCount = 0;
    std::vector<GLuint> indices;

    GLsizei IndexCount() const { return static_cast<GLsizei>(indices.size()); }
};

// From the caller's memory: client-side arrays and one glDrawElements.
void DrawWithClientArrays(const IndexedTriangles& triangles);
// One glBegin / glEnd, a texture coordinate and a vertex call per corner.
void DrawInImmediateMode(const IndexedTriangles& triangles);

// The vertices in one static vertex buffer and the indices in a static element buffer,
// uploaded once: each frame is one glDrawElements. Interleaved vertices (the texture coordinate
// right after the position, one stride for both) keep their layout; others go in as all the
// positions, then all the texture coordinates, packed.
struct StaticBuffers {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::size_t texCoordOffset = 0;
    GLsizei positionStride = 0;
    GLsizei texCoordStride = 0;
    GLsizei indexCount = 0;

    void Upload(const IndexedTriangles& triangles);
    void Draw() const;
    void Release();
};

// The triangles compiled once into a display list, drawn with one glCallList.
struct CompiledList {
    GLuint list = 0;

    void Compile(const IndexedTriangles& triangles);
    void Draw() const;
    void Release();
};
