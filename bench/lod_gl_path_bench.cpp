// Which GL path draws the lod renderer's triangles fastest on this machine: the same frame's
// index list drawn by the renderer from buffer objects (vertices uploaded once, the frame's
// indices each frame) and from client arrays, each with one glDrawElements; from buffer objects
// with the vertices split into four buffers and into one for each row of squares of samples,
// as the renderer draws vertex data past kLodVertexBufferBytes; from static buffer
// objects holding the frame's indices too (what the renderer's buffer-object path would cost
// with no upload of indices); as a display list compiled once from the same triangles (the
// best a display list can do: no recompiling as the levels change); in immediate mode; and as
// client arrays of the triangles' corners copied out each frame and drawn with glDrawArrays. Each
// round draws every path once, in turn, so the ratios hold on a busy machine; a frame is clear,
// draw and glFinish. Prints the median frame times.
#define GL_GLEXT_PROTOTYPES
#include "bench/bench_scene.h"
#include "bench/gl_paths.h"
#include "platform/scripted/platform_script.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/terrain_load.h"
#include "view/frustum.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRounds = 15;

using Clock = std::chrono::steady_clock;

struct PathCase {
    const char* name;
    std::function<void()> draw;
    std::vector<double> frameMs;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Looks straight down on the middle of the mesh from high enough to see all of it.
Frustum LoadAboveAll(const Terrain& terrain, Vector3* eye) {
    float extent = static_cast<float>(std::max(terrain.patchesAcross, terrain.patchesDown)) *
                   (terrain.vertices[9].x - terrain.vertices[0].x);
    *eye = Vector3(extent / 2, 1.25f * extent, extent / 2);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(kWidth) / kHeight, 1.0, 1.5 * extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye->x, eye->y, eye->z, extent / 2, 0, extent / 2, 0, 0, -1);
    Frustum frustum{};
    frustum.Extract();
    return frustum;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Broad hills and valleys with no noise from sample to sample, like a real elevation model.
std::string SmoothHeightmap(const TempFolder& folder, int size) {
    std::string bytes(static_cast<std::size_t>(size) * size, '\0');
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            double h = 120.0 + 70.0 * std::sin(x / 310.0) * std::cos(z / 270.0) +
                       35.0 * std::sin((x + 2 * z) / 140.0) + 12.0 * std::cos((3 * x - z) / 60.0);
            bytes[static_cast<std::size_t>(z) * size + x] = static_cast<char>(h);
        }
    }
    return folder.Write("smooth.raw", bytes);
}

void MeasureCase(const char* label, const std::string& path, int size, int step, float pixelError) {
    Terrain terrain;
    Clock::time_point loadStart = Clock::now();
    LoadHeightmap(&terrain, path.c_str(), size, size, step);
    double loadMs = MsSince(loadStart);
    terrain.ApplyTexture(SceneDataFile("Terrain.tga").c_str(), terrain.patchesAcross,
                         terrain.patchesDown, true);
    TerrainLod lod;
    Clock::time_point buildStart = Clock::now();
    if (!lod.Build(terrain)) {
        std::printf("%s: no mesh\n", label);
        return;
    }
    double buildMs = MsSince(buildStart);
    std::printf("%s: mesh and octree %.1f ms, lod build %.1f ms (%.2f of them)\n", label, loadMs,
                buildMs, buildMs / loadMs);
    Vector3 eye;
    Frustum frustum = LoadAboveAll(terrain, &eye);
    LodView view{eye, kWidth, kHeight, 45.0f, pixelError};
    lod.Update(view, frustum);
    glEnable(GL_DEPTH_TEST);
    // The same frame with the vertices split as past kLodVertexBufferBytes: into four
    // buffers, and into a buffer for each row of squares of samples.
    std::size_t rowBytes = static_cast<std::size_t>(lod.tilesAcross) * TerrainLod::kSampleTile *
                           TerrainLod::kSampleTile * sizeof(LodVertex);
    std::size_t rows = lod.VertexCount() * sizeof(LodVertex) / rowBytes;
    TerrainLod inFour;
    inFour.vertexBufferBytes = (rows + 3) / 4 * rowBytes;
    TerrainLod inRows;
    inRows.vertexBufferBytes = rowBytes;
    for (TerrainLod* split : {&inFour, &inRows}) {
        if (!split->Build(terrain)) {
            std::printf("%s: no memory for the split vertices\n", label);
            return;
        }
        split->Update(view, frustum);
    }
    std::string inFourName =
        "buffer objects, " + std::to_string(inFour.VertexBufferCount()) + " vertex buffers";
    std::string inRowsName =
        "buffer objects, " + std::to_string(inRows.VertexBufferCount()) + " vertex buffers";

    IndexedTriangles triangles{
        &lod.vertices[0].x,
        sizeof(LodVertex),
        &lod.vertices[0].u,
        sizeof(LodVertex),
        lod.VertexCount(),
        std::vector<GLuint>(lod.indices.get(), lod.indices.get() + lod.indexCount)};
    StaticBuffers buffers;
    buffers.Upload(triangles);
    CompiledList list;
    list.Compile(triangles);
    auto textured = [&](const std::function<void()>& draw) {
        return [&terrain, draw] {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain.textureName));
            draw();
        };
    };

    auto fromBuffers = [&] {
        lod.allowBufferObjects = true;
        lod.Draw(true);
    };
    auto fromClientArrays = [&] {
        lod.allowBufferObjects = false;
        lod.Draw(true);
    };
    // Every triangle's corners copied into one interleaved array each frame and drawn with
    // glDrawArrays: the copy grows with the triangles drawn, never with the mesh.
    std::vector<float> unrolled(static_cast<std::size_t>(lod.indexCount) * 5);
    auto unrolledArrays = [&] {
        float* out = unrolled.data();
        for (int at = 0; at < lod.indexCount; ++at) {
            const LodVertex& v = lod.vertices[lod.indices[at]];
            *out++ = v.u;
            *out++ = v.v;
            *out++ = v.x;
            *out++ = v.y;
            *out++ = v.z;
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain.textureName));
        glInterleavedArrays(GL_T2F_V3F, 0, unrolled.data());
        glDrawArrays(GL_TRIANGLES, 0, lod.indexCount);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    std::vector<PathCase> paths = {
        {"buffer objects", fromBuffers, {}},
        {inFourName.c_str(), [&] { inFour.Draw(true); }, {}},
        {inRowsName.c_str(), [&] { inRows.Draw(true); }, {}},
        {"client arrays", fromClientArrays, {}},
        {"static buffer objects", textured([&] { buffers.Draw(); }), {}},
        {"display list", textured([&] { list.Draw(); }), {}},
        {"immediate mode", textured([&] { DrawInImmediateMode(triangles); }), {}},
        {"unrolled client arrays", unrolledArrays, {}},
    };
    for (int round = 0; round < kRounds; ++round) {
        for (PathCase& path : paths) {
            Clock::time_point start = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            path.draw();
            glFinish();
            path.frameMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    double best = 1e30;
    for (const PathCase& path : paths) {
        best = std::min(best, Median(path.frameMs));
    }
    for (const PathCase& path : paths) {
        double ms = Median(path.frameMs);
        std::printf("| %s | %g | %d | %s | %.2f | %.2f |\n", label, static_cast<double>(pixelError),
                    lod.TriangleCount(), path.name, ms, ms / best);
    }
    list.Release();
    buffers.Release();
    lod.ReleaseBuffers();
    inFour.ReleaseBuffers();
    inRows.ReleaseBuffers();
}

} // namespace

int main() {
    ResetPlatformScript();
    HeadlessGL gl(kWidth, kHeight);
    std::printf("Renderer: %s; OpenGL %s\n\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("| map | pixel error | triangles | path | frame ms | / fastest |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const BenchMap& map : kBenchMaps) {
        for (float pixelError : {0.0f, 1.0f}) {
            if (map.Patches() > 300000 && pixelError == 0.0f) {
                continue; // millions of triangles a frame: seconds a path, nothing new to learn
            }
            MeasureCase(map.label, HeightmapPath(map), map.size, map.step, pixelError);
        }
    }
    TempFolder folder;
    std::string smooth = SmoothHeightmap(folder, 4096);
    for (float pixelError : {0.5f, 1.0f, 2.0f}) {
        MeasureCase("smooth 4096x4096 step 2", smooth, 4096, 2, pixelError);
    }
    return 0;
}
