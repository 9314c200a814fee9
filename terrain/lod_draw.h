#pragma once

#include "terrain/gl_buffer_objects.h"

struct TerrainLod;

// How the lod renderer's frame goes to OpenGL: one glDrawElements over its vertices and the
// frame's index list, from buffer objects when the context has them (the vertices uploaded
// once, the frame's indices each frame), else from client arrays. The buffers belong to the
// rendering context the first draw after a build was made in.
struct LodDrawing {
    GLBufferObjects buffers;
    // Whether the buffers were looked for in this build's context.
    bool buffersTried = false;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    // Whether the last draw went through buffer objects.
    bool drewFromBuffers = false;

    // Lets go of the buffers without deleting them, for a new build: they stay with the
    // context they were made in.
    void Forget();
    // Draws the renderer's frame: from buffer objects where the renderer allows them and the
    // vertices could be stored in one, with texture coordinates when asked, and with the
    // triangles facing away from the eye culled when `cull`.
    void DrawElements(const TerrainLod& lod, bool withTexCoords, bool cull);
    // Deletes the buffers, in the context they were made in; the next draw makes them anew.
    void ReleaseBuffers();

private:
    bool UploadVertices(const TerrainLod& lod);
};
