// One frame of terrain on real Mesa (an 800 x 600 headless context): Terrain::Draw with its
// octree culling, against sending every patch once without culling, from the same cameras.

#include "bench/allocation_counter.h"
#include "bench/bench_scene.h"
#include "bench/octree_survey.h"
#include "terrain/terrain.h"
#include "terrain/terrain_texture.h"
#include "tests/support/headless_gl.h"
#include "view/frustum.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct BenchMap {
    int size;
    int step;
};
constexpr BenchMap kMaps[] = {{1024, 16}, {2048, 4}, {4096, 2}};

// Places are given over the mesh's extent e (it covers x and z from 0 to about e).
struct CameraPlace {
    float eye[3];
    float at[3];
    double viewDepth;
};
// 0: the viewer's start-up view of the origin corner; 1: looking down on the middle from
// above the hills; 2: across the whole map along its diagonal, at the viewer's default view
// depth; 3: the same with a view deep enough to reach the far corner.
CameraPlace PlaceCamera(int camera, float e) {
    switch (camera) {
    case 0:
        return {{0, 255, 120}, {0, 0, 0}, 200.0};
    case 1:
        return {{e / 2, 400, e / 2}, {e / 2 + 1, 0, e / 2 + 1}, 200.0};
    case 2:
        return {{0, 300, 0}, {e, 0, e}, 200.0};
    default:
        return {{0, 300, 0}, {e, 0, e}, 4.0 * e};
    }
}

HeadlessGL& Context() {
    static HeadlessGL gl(800, 600);
    return gl;
}

// Each map loaded and textured once per process, as the viewer does at start-up.
const Terrain& LoadedTerrain(const BenchMap& map) {
    static std::map<int, std::unique_ptr<Terrain>> loaded;
    std::unique_ptr<Terrain>& terrain = loaded[map.size];
    if (terrain == nullptr) {
        terrain = std::make_unique<Terrain>();
        terrain->LoadHeightmap(BenchHeightmap(map.size).c_str(), map.size, map.size, map.step);
        terrain->ApplyTexture(BenchTexture().c_str(), terrain->patchesAcross, terrain->patchesDown,
                              true);
    }
    return *terrain;
}

// Sets the viewer's projection and the camera's view and takes the frustum from them.
Frustum ViewFrom(const CameraPlace& place) {
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 800.0 / 600.0, 1.0, place.viewDepth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(place.eye[0], place.eye[1], place.eye[2], place.at[0], place.at[1], place.at[2], 0, 1,
              0);
    glEnable(GL_DEPTH_TEST);
    Frustum frustum{};
    frustum.Extract();
    return frustum;
}

struct FrameSetup {
    const Terrain& terrain;
    Frustum frustum;
};

FrameSetup PrepareFrame(const benchmark::State& state) {
    Context();
    const BenchMap& map = kMaps[state.range(0)];
    const Terrain& terrain = LoadedTerrain(map);
    float extent = static_cast<float>(terrain.patchesAcross * map.step);
    return {terrain, ViewFrom(PlaceCamera(static_cast<int>(state.range(1)), extent))};
}

void ReportFrame(benchmark::State& state, std::int64_t patchesSent, std::size_t allocations,
                 const Terrain& terrain) {
    state.counters["patches"] = terrain.vertexCount / 9;
    state.counters["triangles"] = static_cast<double>(patchesSent * 8);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void DrawCulled(benchmark::State& state) {
    FrameSetup setup = PrepareFrame(state);
    std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setup.terrain.Draw(setup.frustum, true);
        glFinish();
    }
    std::size_t allocations = AllocationCount() - allocationsBefore;
    ReportFrame(state, VisiblePatches(*setup.terrain.root, setup.frustum), allocations,
                setup.terrain);
}

// Every patch of the mesh once, through the same textured routine, in one batch.
void DrawEveryPatch(benchmark::State& state) {
    FrameSetup setup = PrepareFrame(state);
    OctreeNode everyPatch(setup.terrain, 0);
    for (int first = 0; first < setup.terrain.vertexCount; first += 9) {
        everyPatch.patchList.push_back(first);
    }
    std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(setup.terrain.textureName));
        glBegin(GL_TRIANGLES);
        DrawPatchesTextured(setup.terrain, everyPatch);
        glEnd();
        glFinish();
    }
    std::size_t allocations = AllocationCount() - allocationsBefore;
    ReportFrame(state, static_cast<std::int64_t>(everyPatch.patchList.size()), allocations,
                setup.terrain);
}

void FrameCases(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"map", "camera"});
    for (int map = 0; map < 3; ++map) {
        for (int camera = 0; camera < 4; ++camera) {
            benchmark->Args({map, camera});
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(DrawCulled)->Apply(FrameCases);
BENCHMARK(DrawEveryPatch)->Apply(FrameCases);

} // namespace

BENCHMARK_MAIN();
