/*
 * Hands the renderer's vertices and the frame's triangle list to OpenGL, from buffer objects where
 * the vertices could be stored and from client memory otherwise. Plan comes first and decides
 * whether one draw can hold the vertices or they need stretches; a draw that finds buffersTried
 * unset then attempts the upload once. In either layout a nonzero vertexBuffer is the sign that
 * the upload succeeded. With stretches, the index list is sorted into batches that are flushed
 * when full and again at the end, so they are empty between frames.
 */
#include "terrain/lod_draw.h"

#include "platform/gl.h"
#include "terrain/terrain_draw_state.h"
#include "terrain/terrain_lod.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

static_assert(sizeof(LodVertex) == 5 * sizeof(float), "the vertices go to GL as packed floats");

namespace {

// The most triangles a stretch's batch of indices holds, and the triangles across stretches
// whose corners are copied out before they are drawn.
constexpr std::size_t kBatchTriangles = std::size_t{1} << 14;

// Points the vertex array, and the texture coordinates' when asked (enabling their array), at
// vertices from `base` (an offset into the bound vertex buffer, or client memory).
void PointAt(const char* base, bool withTexCoords) {
    // GL ties each pointer to the buffer bound at the time of the call, so the caller binds the
    // vertex buffer, or none for client memory, before coming here.
    glVertexPointer(3, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, x));
    if (withTexCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(LodVertex), base + offsetof(LodVertex, u));
    }
}

} // namespace

void LodDrawing::Forget() {
    buffers = GLBufferObjects{};
    buffersTried = false;
    vertexBuffer = 0;
    indexBuffer = 0;
    crossingBuffer = 0;
    // The array exists only after a Plan with more than one stretch.
    if (stretchBuffers) {
        std::fill(stretchBuffers.get(), stretchBuffers.get() + stretchCount, 0u);
    }
}

bool LodDrawing::Plan(const TerrainLod& lod, std::size_t vertexBufferBytes) {
    std::size_t rowOfSquares = static_cast<std::size_t>(lod.tilesAcross) * TerrainLod::kSampleTile *
                               TerrainLod::kSampleTile;
    // At least one row, even if the limit is smaller, since stretchVertices is a divisor below and
    // in DrawStretches.
    std::size_t rowsEach =
        std::max<std::size_t>(1, vertexBufferBytes / sizeof(LodVertex) / rowOfSquares);
    // Rows of 1,000 vertices and a limit of 2,500 give stretches of 2,000, so 5,000 vertices make
    // 3 stretches, the last holding 1,000. The cap at the vertex count makes the count 1 when
    // everything fits.
    stretchVertices = std::min(rowsEach * rowOfSquares, lod.VertexCount());
    stretchCount = (lod.VertexCount() + stretchVertices - 1) / stretchVertices;
    stretchBuffers.reset();
    batches.reset();
    batchFill.reset();
    crossing.reset();
    crossingFill = 0;
    if (stretchCount == 1) {
        return true;
    }
    // A batch's indices and the copied corners stay within the limit too.
    batchTriangles =
        std::clamp<std::size_t>(vertexBufferBytes / (3 * sizeof(LodVertex)), 1, kBatchTriangles);
    // The buffer names and fills start at zero; the batches need no clearing, as only entries
    // already written are drawn. A failed allocation leaves its pointer null, which the return
    // reports.
    stretchBuffers.reset(new (std::nothrow) unsigned[stretchCount]());
    batches.reset(new (std::nothrow) std::uint32_t[stretchCount * batchTriangles * 3]);
    batchFill.reset(new (std::nothrow) std::size_t[stretchCount]());
    crossing.reset(new (std::nothrow) LodVertex[batchTriangles * 3]);
    return stretchBuffers && batches && batchFill && crossing;
}

bool LodDrawing::UploadVertices(const TerrainLod& lod) {
    GLuint names[2] = {0, 0};
    buffers.genBuffers(2, names);
    // Errors left by earlier GL calls are drained here, so that the check after the upload speaks
    // for this upload alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    buffers.bindBuffer(GL_ARRAY_BUFFER, names[0]);
    buffers.bufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(lod.VertexCount() * sizeof(LodVertex)),
                       lod.vertices.get(), GL_STATIC_DRAW);
    bool stored = glGetError() == GL_NO_ERROR;
    // Unbound on failure too: with a buffer still bound, GL would take client array pointers as
    // offsets into it.
    buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (!stored) {
        // Too large for the driver: the client arrays do the drawing.
        buffers.deleteBuffers(2, names);
        return false;
    }
    // Set only once the vertices are stored, since a nonzero name sends later draws down the
    // buffer path.
    vertexBuffer = names[0];
    indexBuffer = names[1];
    return true;
}

// All or nothing: DrawStretches takes a single fromBuffers for the whole frame, so one stretch
// that cannot be stored gives up the others as well.
bool LodDrawing::UploadStretches(const TerrainLod& lod) {
    auto count = static_cast<GLsizei>(stretchCount);
    buffers.genBuffers(count, stretchBuffers.get());
    GLuint more[2] = {0, 0};
    buffers.genBuffers(2, more);
    while (glGetError() != GL_NO_ERROR) {
    }
    bool stored = true;
    for (std::size_t k = 0; k < stretchCount && stored; ++k) {
        std::size_t first = k * stretchVertices;
        std::size_t vertices = std::min(stretchVertices, lod.VertexCount() - first);
        buffers.bindBuffer(GL_ARRAY_BUFFER, stretchBuffers[k]);
        buffers.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * sizeof(LodVertex)),
                           lod.vertices.get() + first, GL_STATIC_DRAW);
        stored = glGetError() == GL_NO_ERROR;
    }
    buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (!stored) {
        // Too large for the driver: the client arrays do the drawing, in the same stretches.
        buffers.deleteBuffers(count, stretchBuffers.get());
        buffers.deleteBuffers(2, more);
        std::fill(stretchBuffers.get(), stretchBuffers.get() + stretchCount, 0u);
        return false;
    }
    // Repeats the first stretch's name so that DrawElements and ReleaseBuffers can test the same
    // field in both layouts. It is not a further buffer to delete.
    vertexBuffer = stretchBuffers[0];
    indexBuffer = more[0];
    crossingBuffer = more[1];
    return true;
}

void LodDrawing::DrawBatch(const TerrainLod& lod, std::size_t stretch, bool fromBuffers,
                           bool withTexCoords) {
    const std::uint32_t* list = batches.get() + stretch * batchTriangles * 3;
    auto values = static_cast<GLsizei>(batchFill[stretch] * 3);
    // The count is taken above before it is cleared; DrawStretches then refills the batch from its
    // start.
    batchFill[stretch] = 0;
    // The batch's indices count from the stretch's first vertex, so the pointer must start there
    // as well.
    const char* base =
        reinterpret_cast<const char*>(lod.vertices.get() + stretch * stretchVertices);
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, stretchBuffers[stretch]);
        // Goes to the index buffer that DrawElements has bound. Each batch gets a new store, so
        // filling it need not wait for the draw before.
        buffers.bufferData(GL_ELEMENT_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(values) * sizeof(std::uint32_t), list,
                           GL_STREAM_DRAW);
        base = nullptr;
        list = nullptr;
    }
    PointAt(base, withTexCoords);
    // Client memory is read before the call returns, so the batch may be overwritten straight
    // afterwards.
    glDrawElements(GL_TRIANGLES, values, GL_UNSIGNED_INT, list);
}

// The corners lie three to a triangle in drawing order, so no indices are needed, and the index
// buffer binding is left as it was for the batches that follow.
void LodDrawing::DrawCrossing(bool fromBuffers, bool withTexCoords) {
    auto corners = static_cast<GLsizei>(crossingFill * 3);
    crossingFill = 0;
    const char* base = reinterpret_cast<const char*>(crossing.get());
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, crossingBuffer);
        buffers.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners) * sizeof(LodVertex),
                           crossing.get(), GL_STREAM_DRAW);
        base = nullptr;
    }
    PointAt(base, withTexCoords);
    glDrawArrays(GL_TRIANGLES, 0, corners);
}

void LodDrawing::DrawStretches(const TerrainLod& lod, bool fromBuffers, bool withTexCoords) {
    const std::uint32_t* index = lod.indices.get();
    const std::uint32_t* end = index + lod.indexCount;
    for (; index != end; index += 3) {
        // With stretches of 2,000 vertices, corners 2,005, 2,010 and 3,999 all fall in stretch 1
        // and become 5, 10 and 1,999. Corners 1,999, 2,000 and 2,001 fall in two stretches, so
        // their vertices are copied out instead.
        std::size_t stretch = index[0] / stretchVertices;
        if (index[1] / stretchVertices == stretch && index[2] / stretchVertices == stretch) {
            std::size_t& fill = batchFill[stretch];
            std::uint32_t* to = batches.get() + (stretch * batchTriangles + fill) * 3;
            auto first = static_cast<std::uint32_t>(stretch * stretchVertices);
            to[0] = index[0] - first;
            to[1] = index[1] - first;
            to[2] = index[2] - first;
            // Drawn as soon as it is full, so there is room whenever the next triangle arrives.
            // DrawBatch resets the same count that `fill` refers to.
            if (++fill == batchTriangles) {
                DrawBatch(lod, stretch, fromBuffers, withTexCoords);
            }
            continue;
        }
        LodVertex* to = crossing.get() + crossingFill * 3;
        to[0] = lod.vertices[index[0]];
        to[1] = lod.vertices[index[1]];
        to[2] = lod.vertices[index[2]];
        if (++crossingFill == batchTriangles) {
            DrawCrossing(fromBuffers, withTexCoords);
        }
    }
    // The partly filled batches must go out now: the next frame has its own index list and expects
    // to start from empty ones.
    for (std::size_t stretch = 0; stretch < stretchCount; ++stretch) {
        if (batchFill[stretch] > 0) {
            DrawBatch(lod, stretch, fromBuffers, withTexCoords);
        }
    }
    if (crossingFill > 0) {
        DrawCrossing(fromBuffers, withTexCoords);
    }
}

void LodDrawing::DrawElements(const TerrainLod& lod, bool withTexCoords, bool cull) {
    if (!buffersTried) {
        // Set before the attempt, so that a failed load or upload is not repeated every frame.
        buffersTried = true;
        if (buffers.Load()) {
            if (stretchCount == 1) {
                UploadVertices(lod);
            } else {
                UploadStretches(lod);
            }
        }
    }
    // Read on each draw, so buffer objects can be switched off and on again without a new upload.
    bool fromBuffers = lod.allowBufferObjects && vertexBuffer != 0;
    const char* base = reinterpret_cast<const char*>(lod.vertices.get());
    const void* list = lod.indices.get();
    if (fromBuffers) {
        // For more than one stretch this binding is replaced batch by batch, but the index
        // buffer's stays for the whole frame.
        buffers.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        if (stretchCount == 1) {
            // A new store each frame, so that the driver need not wait for the last frame's.
            buffers.bufferData(GL_ELEMENT_ARRAY_BUFFER,
                               static_cast<GLsizeiptr>(lod.indexCount) * sizeof(std::uint32_t),
                               lod.indices.get(), GL_STREAM_DRAW);
        }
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
    // Saves the array enables and pointers, including the texture coordinate array that PointAt
    // may switch on, so the pop below restores the caller's.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (stretchCount == 1) {
        PointAt(base, withTexCoords);
        glDrawElements(GL_TRIANGLES, lod.indexCount, GL_UNSIGNED_INT, list);
    } else {
        DrawStretches(lod, fromBuffers, withTexCoords);
    }
    glPopClientAttrib();
    if (cull) {
        glPopAttrib();
    }
    if (fromBuffers) {
        // Left bound, these would turn the client pointers of later drawing code into buffer
        // offsets.
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    drewFromBuffers = fromBuffers;
}

void LodDrawing::ReleaseBuffers() {
    // The stretches' names include vertexBuffer, so it is not deleted separately here. When
    // nothing was stored, both branches are skipped and only the fields are reset.
    if (stretchCount > 1 && vertexBuffer != 0) {
        buffers.deleteBuffers(static_cast<GLsizei>(stretchCount), stretchBuffers.get());
        GLuint more[2] = {indexBuffer, crossingBuffer};
        buffers.deleteBuffers(2, more);
        std::fill(stretchBuffers.get(), stretchBuffers.get() + stretchCount, 0u);
    } else if (vertexBuffer != 0) {
        GLuint names[2] = {vertexBuffer, indexBuffer};
        buffers.deleteBuffers(2, names);
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    crossingBuffer = 0;
    buffersTried = false;
}

// The draw state is begun and ended even when the frame has no triangles, so the two calls stay
// paired. Culling also requires the eye to be above the grid, because from below it would remove
// the very faces in view.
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
