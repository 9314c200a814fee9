#pragma once

#include "platform/gl.h"

#include <GL/glext.h>

// The buffer-object entry points of the current rendering context, fetched at run time: the
// viewer is built against OpenGL 1.1, and buffer objects come with OpenGL 1.5 or the
// GL_ARB_vertex_buffer_object extension (the same calls under names ending in ARB).
struct GLBufferObjects {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;

    // Fetches the entry points for the current context; false, with all of them null, when it
    // has no buffer objects.
    bool Load();
};

// True for a GL_VERSION string of OpenGL 1.5 or later.
bool HasCoreBufferObjects(const char* version);
// True when the blank-separated GL_EXTENSIONS list names GL_ARB_vertex_buffer_object.
bool HasBufferObjectExtension(const char* extensions);
