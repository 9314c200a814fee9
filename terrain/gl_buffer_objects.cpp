/*
 * Works out from the context's version and extension strings which names the buffer-object calls
 * go by, then fetches them all under that one suffix. Load needs a current rendering context and
 * leaves either every pointer set or every one null.
 */
#include "terrain/gl_buffer_objects.h"

#include "platform/gl_context.h"

#include <cstdio>
#include <cstring>

bool HasCoreBufferObjects(const char* version) {
    int major = 0;
    int minor = 0;
    // Only the leading numbers count: "1.4.0" reads as 1 and 4 and fails below, "2.1 build 7"
    // passes, and text before the number gives no match, hence false.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        return false;
    }
    return major > 1 || (major == 1 && minor >= 5);
}

bool HasBufferObjectExtension(const char* extensions) {
    static const char kName[] = "GL_ARB_vertex_buffer_object";
    const std::size_t length = sizeof(kName) - 1;
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, kName)) != nullptr;
         at += length) {
        // A whole name of the blank-separated list, not the start of a longer one.
        bool starts = at == extensions || at[-1] == ' ';
        // The match guarantees `length` characters, so this reads the terminator at the furthest.
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

namespace {

template <typename Function> void Fetch(Function* function, const char* name, const char* suffix) {
    char full[64];
    std::snprintf(full, sizeof(full), "%s%s", name, suffix);
    *function = reinterpret_cast<Function>(PlatformGetGLProcAddress(full));
}

} // namespace

bool GLBufferObjects::Load() {
    *this = GLBufferObjects{};
    const char* suffix = nullptr;
    if (HasCoreBufferObjects(reinterpret_cast<const char*>(glGetString(GL_VERSION)))) {
        suffix = "";
    } else if (HasBufferObjectExtension(
                   reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))) {
        suffix = "ARB";
    } else {
        return false;
    }
    Fetch(&genBuffers, "glGenBuffers", suffix);
    Fetch(&deleteBuffers, "glDeleteBuffers", suffix);
    Fetch(&bindBuffer, "glBindBuffer", suffix);
    Fetch(&bufferData, "glBufferData", suffix);
    // One missing entry point discards the others, so no caller meets a half-filled set.
    if (genBuffers == nullptr || deleteBuffers == nullptr || bindBuffer == nullptr ||
        bufferData == nullptr) {
        *this = GLBufferObjects{};
        return false;
    }
    return true;
}
