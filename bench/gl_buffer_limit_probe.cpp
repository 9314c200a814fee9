// How large a vertex array the rendering context stores and draws correctly, for the lod
// renderer's limit on the bytes of one vertex buffer (LodBufferLimits). For each size it makes
// a buffer object of that many bytes (glBufferData without data, so that the pages it never
// writes take no memory), writes one screen-filling triangle of the lod renderer's 20-byte
// vertices into its last 60 bytes and draws it with 32-bit indices, in a new process each
// (this program started again: a fork of a process with the driver's threads may hang), so
// that a crash of the driver is reported as one; the same with the vertices in a client array. A
// case passes when the centre pixel is the triangle's white.
//
//   gl_buffer_limit_probe [BYTES...]
//
// Without sizes it tries 1 GiB to 5.5 GiB around the 2 GiB and 4 GiB marks. With
// PROBE_VERTEX=N in the environment the triangle is the vertices N to N + 2 of each buffer
// instead of its last three. Every size takes
// address space but only a few pages of memory, unless the driver copies or fills the buffer
// (the child's peak resident memory is printed).

#define GL_GLEXT_PROTOTYPES

#include "platform/gl.h"
#include "tests/support/headless_gl.h"

#include <GL/glext.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, u, v;
};

constexpr int kSide = 32;
constexpr std::uint64_t kMiB = 1024 * 1024;
const Vertex kTriangle[3] = {
    {-1, -1, 0, 0, 0},
    {3, -1, 0, 0, 0},
    {-1, 3, 0, 0, 0},
};

// The vertices in a buffer object or a client array of the size; or three vertices in a
// buffer object and the indices at the end of an element buffer of the size.
enum class Source { BufferObject, ClientArray, ElementBuffer };

void PrintLimits() {
    HeadlessGL gl{kSide, kSide};
    std::printf("GL_VERSION %s\nGL_RENDERER %s\n", glGetString(GL_VERSION),
                glGetString(GL_RENDERER));
    GLint value = 0;
    glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &value);
    std::printf("GL_MAX_ELEMENTS_VERTICES %d\n", value);
    glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &value);
    std::printf("GL_MAX_ELEMENTS_INDICES %d\n", value);
    GLint64 large = 0;
    glGetInteger64v(GL_MAX_ELEMENT_INDEX, &large);
    std::printf("GL_MAX_ELEMENT_INDEX %lld\n", static_cast<long long>(large));
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &value);
    std::printf("GL_MAX_TEXTURE_BUFFER_SIZE %d\n", value);
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &large);
    std::printf("GL_MAX_SHADER_STORAGE_BLOCK_SIZE %lld\n", static_cast<long long>(large));
    while (glGetError() != GL_NO_ERROR) {
    }
}

// 0: drawn correctly; 1: not drawn; 2: the store refused (GL_OUT_OF_MEMORY or another error).
int DrawAtEnd(std::uint64_t bytes, Source source) {
    HeadlessGL gl{kSide, kSide};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    std::uint64_t vertexCount = bytes / sizeof(Vertex);
    const char* at = std::getenv("PROBE_VERTEX");
    auto first =
        static_cast<GLuint>(at != nullptr ? std::strtoull(at, nullptr, 10) : vertexCount - 3);
    GLuint indices[3] = {first, first + 1, first + 2};
    const char* base = nullptr;
    GLuint buffer = 0;
    void* client = nullptr;
    const void* list = indices;
    if (source == Source::ElementBuffer) {
        GLuint names[2] = {0, 0};
        glGenBuffers(2, names);
        buffer = names[0];
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                     GL_STREAM_DRAW);
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::printf("  glBufferData: error 0x%04x\n", error);
            return 2;
        }
        const GLuint corners[3] = {0, 1, 2};
        std::uint64_t end = bytes - bytes % sizeof(corners) - sizeof(corners);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(end), sizeof(corners),
                        corners);
        list = reinterpret_cast<const void*>(end);
    } else if (source == Source::BufferObject) {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::printf("  glBufferData: error 0x%04x\n", error);
            return 2;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first) * sizeof(Vertex),
                        sizeof(kTriangle), kTriangle);
        if ((error = glGetError()) != GL_NO_ERROR) {
            std::printf("  glBufferSubData: error 0x%04x\n", error);
            return 2;
        }
    } else {
        client = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (client == MAP_FAILED) {
            return 2;
        }
        base = static_cast<const char*>(client);
        std::memcpy(static_cast<char*>(client) + std::uint64_t{first} * sizeof(Vertex), kTriangle,
                    sizeof(kTriangle));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, list);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("  glDrawElements: error 0x%04x\n", error);
    }
    glFinish();
    auto pixel = gl.Pixel(kSide / 2, kSide / 2);
    if (buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
    }
    if (client != nullptr) {
        munmap(client, bytes);
    }
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255 ? 0 : 1;
}

const char* const kSourceNames[] = {"buffer", "client", "elements"};

void RunCase(const char* self, std::uint64_t bytes, Source source) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        std::string size = std::to_string(bytes);
        execl(self, self, "--case", size.c_str(), kSourceNames[static_cast<int>(source)],
              static_cast<char*>(nullptr));
        std::_Exit(3);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const char* outcome = "crashed";
    if (WIFEXITED(status)) {
        static const char* const kOutcomes[] = {"drawn", "NOT drawn", "refused", "not run"};
        outcome = kOutcomes[WEXITSTATUS(status)];
    } else if (WIFSIGNALED(status)) {
        std::printf("  signal %d\n", WTERMSIG(status));
    }
    std::printf("%-8s %12llu bytes (%8.1f MiB, vertices %11llu): %-9s peak %ld MiB\n",
                kSourceNames[static_cast<int>(source)], static_cast<unsigned long long>(bytes),
                static_cast<double>(bytes) / kMiB,
                static_cast<unsigned long long>(bytes / sizeof(Vertex)), outcome,
                usage.ru_maxrss / 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0) {
        Source source = std::strcmp(argv[3], "buffer") == 0     ? Source::BufferObject
                        : std::strcmp(argv[3], "elements") == 0 ? Source::ElementBuffer
                                                                : Source::ClientArray;
        return DrawAtEnd(std::strtoull(argv[2], nullptr, 10), source);
    }
    PrintLimits();
    std::vector<std::uint64_t> sizes;
    for (int at = 1; at < argc; ++at) {
        sizes.push_back(std::strtoull(argv[at], nullptr, 10));
    }
    if (sizes.empty()) {
        constexpr std::uint64_t kGiB = 1024 * kMiB;
        sizes = {kGiB,     2 * kGiB - 20, 2 * kGiB + 20, 3 * kGiB,     4 * kGiB - 20,
                 4 * kGiB, 4 * kGiB + 20, 5 * kGiB,      11 * kGiB / 2};
    }
    for (Source source : {Source::BufferObject, Source::ClientArray, Source::ElementBuffer}) {
        for (std::uint64_t bytes : sizes) {
            RunCase(argv[0], bytes - bytes % sizeof(Vertex), source);
        }
    }
    return 0;
}
