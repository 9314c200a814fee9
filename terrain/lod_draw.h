#pragma once

#include "terrain/gl_buffer_objects.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct LodVertex;
struct TerrainLod;

// The most bytes of vertices one draw of the lod renderer reads from a vertex buffer or a
// client array. Measured on Mesa 22.3 llvmpipe (bench/gl_buffer_limit_probe): a buffer object
// of up to 4 GiB - 1 bytes is stored (4 GiB or more: GL_OUT_OF_MEMORY), but a vertex that
// starts 2 GiB or more into its buffer or client array crashes the draw inside the driver, and
// one 4 GiB or more into a client array is not drawn; 32-bit indices reach every vertex below.
// So every vertex a draw reads starts below 2 GiB.
constexpr std::size_t kLodVertexBufferBytes = std::size_t{1} << 31;

// How the lod renderer's frame goes to OpenGL: one glDrawElements over its vertices and the
// frame's index list, from buffer objects when the context has them (the vertices uploaded
// once, the frame's indices each frame), else from client arrays. The buffers belong to the
// rendering context the first draw after a build was made in.
//
// Vertices of more than the renderer's vertexBufferBytes are drawn in pieces: the squares of
// samples (TerrainLod::SampleIndex) are split by rows of squares into stretches of at most
// that many bytes (at least one row of squares each), each its own vertex buffer, and each
// frame the triangles with every corner in one stretch go to that stretch's draw with their
// indices counted from its start, in batches; the few triangles across two stretches go with
// their corners copied out, drawn with glDrawArrays. The picture is the one a single buffer
// draws.
struct LodDrawing {
    GLBufferObjects buffers;
    // Whether the buffers were looked for in this build's context.
    bool buffersTried = false;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    // Whether the last draw went through buffer objects.
    bool drewFromBuffers = false;

    // The stretches of vertices, 1 where one buffer holds them all, and the vertices of each
    // (the last may hold fewer).
    std::size_t stretchCount = 1;
    std::size_t stretchVertices = 0;
    // For more than one stretch: a vertex buffer for each, and one for the corners of the
    // triangles across stretches (vertexBuffer is the first stretch's).
    std::unique_ptr<unsigned[]> stretchBuffers;
    unsigned crossingBuffer = 0;

    // Lets go of the buffers without deleting them, for a new build: they stay with the
    // context they were made in.
    void Forget();
    // Splits the built renderer's vertices into stretches of at most `vertexBufferBytes` and
    // makes the batches they are drawn in; false when the memory cannot be had.
    bool Plan(const TerrainLod& lod, std::size_t vertexBufferBytes);
    // Draws the renderer's frame: from buffer objects where the renderer allows them and the
    // vertices could be stored in them, with texture coordinates when asked, and with the
    // triangles facing away from the eye culled when `cull`.
    void DrawElements(const TerrainLod& lod, bool withTexCoords, bool cull);
    // Deletes the buffers, in the context they were made in; the next draw makes them anew.
    void ReleaseBuffers();

private:
    bool UploadVertices(const TerrainLod& lod);
    bool UploadStretches(const TerrainLod& lod);
    void DrawStretches(const TerrainLod& lod, bool fromBuffers, bool withTexCoords);
    void DrawBatch(const TerrainLod& lod, std::size_t stretch, bool fromBuffers,
                   bool withTexCoords);
    void DrawCrossing(bool fromBuffers, bool withTexCoords);

    // Per stretch, room for batchTriangles triangles' indices and how many it holds; the
    // corners of up to batchTriangles triangles across stretches and how many there are.
    std::size_t batchTriangles = 0;
    std::unique_ptr<std::uint32_t[]> batches;
    std::unique_ptr<std::size_t[]> batchFill;
    std::unique_ptr<LodVertex[]> crossing;
    std::size_t crossingFill = 0;
};
