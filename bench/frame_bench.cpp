// The viewer's frame on real Mesa (llvmpipe, an invisible 800 x 600 window): DrawFrame with
// the shipped scene and with larger maps, from three camera places. Each iteration draws, one
// after the other, the frame itself and the frames it is compared with, so that the ratios
// come from the same stretch of time on a noisy machine:
//   - no culling: the same frame with the octree replaced by one leaf that lists every patch
//     once (whose single cube test always passes);
//   - the limit: the frame without terrain, then the triangles that the frame sends drawn in one
//     glDrawArrays call from a client-side interleaved array (texture coordinate and position),
//     the fastest path of OpenGL 1.1 (with the million-patch map in view the array takes
//     about 1.2 GB);
//   - the fixed cost: the frame without terrain: clear, grid, overlay and buffer swap;
//   - the octree walk: OctreeNode::CullAndDraw on the real tree with every leaf's draw routine
//     swapped for one that sends nothing (restored afterwards), so the walk's cube tests and
//     leaf calls are timed on their own.
// Every timing ends with glFinish, so that the rasteriser's work is counted. The reported time
// of an iteration is the frame's alone; the tables give the median of each variant.

#define GL_GLEXT_PROTOTYPES

#include "app/app_context.h"
#include "app/configuration.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/rendering_context.h"
#include "bench/allocation_counter.h"
#include "bench/bench_scene.h"
#include "bench/octree_survey.h"
#include "bench/results_table.h"
#include "bench/samples.h"
#include "media/texture_manager.h"
#include "platform/scripted/platform_script.h"
#include "terrain/terrain.h"
#include "view/start_view.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
// The view depth of the shipped options.txt.
constexpr int kShippedViewDepth = 1000;

enum class View { StartUp, LowAcross, AboveAll };
constexpr View kViews[] = {View::StartUp, View::LowAcross, View::AboveAll};

const char* ViewName(View view) {
    switch (view) {
    case View::StartUp:
        return "start-up";
    case View::LowAcross:
        return "low-across";
    case View::AboveAll:
        return "above-all";
    }
    return "";
}

struct CameraPlace {
    Vector3 eye;
    Vector3 at;
    Vector3 up;
    int viewDepth;
};

// Places over a mesh that covers x and z from 0 to `extent`. Start-up: the viewer's own start
// place, looking at the origin corner. Low across: just above the highest hills at the middle
// of one edge, looking over the map to the far edge. Above all: straight down on the middle,
// high enough for the 45-degree view to take in the whole mesh, and deep enough to reach it.
CameraPlace PlaceCamera(View view, float extent) {
    switch (view) {
    case View::StartUp:
        return {StartEye(), StartLookAt(), StartUp(), kShippedViewDepth};
    case View::LowAcross:
        return {{extent / 2, 280, 0}, {extent / 2, 120, extent}, {0, 1, 0}, kShippedViewDepth};
    case View::AboveAll:
        break;
    }
    float height = 1.25f * extent;
    return {{extent / 2, height, extent / 2},
            {extent / 2, 0, extent / 2},
            {0, 0, -1},
            static_cast<int>(1.1f * height)};
}

// Allocations made by DrawFrame in all timed frames of the run: the frame must make none.
std::size_t frameAllocations = 0;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The shell after start-up, as the viewer prepares it: defaults with the shipped options'
// window and view depth, the main window with its rendering context, the font and colour
// material. The scripted platform stands in for the real one; its window is real and its
// context is Mesa's.
bool OpenViewer() {
    static const bool opened = [] {
        ResetPlatformScript();
        SetDefaults();
        appContext.windowWidth = kWindowWidth;
        appContext.windowHeight = kWindowHeight;
        appContext.viewDepth = kShippedViewDepth;
        appContext.window = OpenMainWindow(kWindowTitle, kWindowWidth, kWindowHeight, false);
        if (appContext.window == nullptr) {
            return false;
        }
        appContext.clientRect = ClientRect{0, 0, kWindowWidth, kWindowHeight};
        CreateRenderingContext(kWindowWidth, kWindowHeight, appContext.viewDepth);
        appContext.font.Build(SceneDataFile("baseFont.tga").c_str(), 16, 16);
        glEnable(GL_COLOR_MATERIAL);
        // A steady two-digit rate, so that the overlay prints what it usually does.
        appContext.frameTimer.framesPerSecond = 60.0f;
        return appContext.font.textureName != -1;
    }();
    return opened;
}

// Loads the map into the viewer's terrain and textures it with the shipped texture, unless it
// is the map loaded last.
bool LoadMap(const BenchMap& map) {
    static int loadedSize = 0;
    static int loadedStep = 0;
    if (map.size == loadedSize && map.step == loadedStep) {
        return true;
    }
    loadedSize = 0;
    TextureManager::Instance()->ReleaseTexture(terrain.textureName);
    terrain.LoadHeightmap(HeightmapPath(map).c_str(), map.size, map.size, map.step);
    terrain.ApplyTexture(SceneDataFile("Terrain.tga").c_str(), terrain.patchesAcross,
                         terrain.patchesDown, true);
    if (terrain.root == nullptr || terrain.textureName == -1) {
        return false;
    }
    loadedSize = map.size;
    loadedStep = map.step;
    return true;
}

void PlaceViewer(const CameraPlace& place) {
    appContext.viewDepth = place.viewDepth;
    ConfigureProjection(kWindowWidth, kWindowHeight, place.viewDepth);
    appContext.camera.Place(place.eye.x, place.eye.y, place.eye.z, place.at.x, place.at.y,
                            place.at.z, place.up.x, place.up.y, place.up.z);
}

// The triangles that Terrain::Draw really sent with the frame's frustum, as Mesa counts them.
std::uint64_t TrianglesDrawn() {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    terrain.Draw(appContext.frustum, appContext.texturing);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint64 triangles = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &triangles);
    glDeleteQueries(1, &query);
    return triangles;
}

// What the frame sends, vertex by vertex, ready for glInterleavedArrays.
std::vector<float> SentVertices(const FrameWalk& walk) {
    std::vector<float> sent;
    sent.reserve(static_cast<std::size_t>(walk.patchesSent) * 24 * 5);
    WalkLikeDraw(terrain, appContext.frustum, &sent);
    return sent;
}

// One leaf listing every patch once, with a cube so large that it is never culled.
std::unique_ptr<OctreeNode> EveryPatchLeaf() {
    auto leaf = std::make_unique<OctreeNode>(terrain, 0);
    leaf->centre = terrain.root->centre;
    leaf->width = 1.0e7f;
    for (int first = 0; first < terrain.vertexCount; first += 9) {
        leaf->patchList.push_back(first);
    }
    leaf->patchCount = static_cast<int>(leaf->patchList.size());
    return leaf;
}

void SendNothing(const Terrain&, const OctreeNode&) {}

// The frame variants, each timed from the first GL call to the end of glFinish. DrawFrame's
// own allocations are counted; the scripted platform's log of buffer swaps is emptied after
// each frame (keeping its storage), since it belongs to the stand-in platform, not the viewer.
struct FrameRunner {
    const std::vector<float>& sentVertices;
    std::unique_ptr<OctreeNode> everyPatch;
    std::unique_ptr<OctreeNode> noTerrain;
    std::size_t allocations = 0;
    int framesDrawn = 0;

    double Frame() {
        Clock::time_point start = Clock::now();
        std::size_t before = AllocationCount();
        DrawFrame();
        allocations += AllocationCount() - before;
        glFinish();
        double seconds = SecondsSince(start);
        framesDrawn++;
        Script().events.clear();
        return seconds;
    }

    // DrawFrame with another octree in the terrain's place.
    double FrameWithOctree(std::unique_ptr<OctreeNode>* octree) {
        std::swap(terrain.root, *octree);
        double seconds = Frame();
        std::swap(terrain.root, *octree);
        return seconds;
    }

    double NoCulling() { return FrameWithOctree(&everyPatch); }
    double FixedCost() { return FrameWithOctree(&noTerrain); }

    // The frame without terrain, then the terrain's triangles in one call, in the state the
    // terrain is drawn in: texturing on, lighting off (the overlay turned it on), depth test on.
    double Limit() {
        std::swap(terrain.root, noTerrain);
        Clock::time_point start = Clock::now();
        DrawFrame();
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain.textureName));
        glInterleavedArrays(GL_T2F_V3F, 0, sentVertices.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sentVertices.size() / 5));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glFinish();
        double seconds = SecondsSince(start);
        std::swap(terrain.root, noTerrain);
        Script().events.clear();
        return seconds;
    }

    double Walk() {
        SetDrawRoutines(*terrain.root, SendNothing);
        Clock::time_point start = Clock::now();
        terrain.root->CullAndDraw(appContext.frustum);
        double seconds = SecondsSince(start);
        terrain.root->UpdateDrawRoutine();
        return seconds;
    }
};

// Seconds of each variant, one sample per iteration.
struct FrameSamples {
    Samples frame, noCulling, limit, fixedCost, walk;

    void Reserve(std::size_t count) {
        for (Samples* samples : {&frame, &noCulling, &limit, &fixedCost, &walk}) {
            samples->Reserve(count);
        }
    }
};

// The medians of the variants.
struct FrameTimes {
    double frame;
    double noCulling;
    double limit;
    double fixedCost;
    double walk;
};

ResultsTable& FrameTable() {
    static ResultsTable table{
        "The frame (DrawFrame on llvmpipe, 800 x 600; times in ms, each ratio is the frame's "
        "time over the other's)",
        {"map", "view", "patches sent", "repeats", "triangles", "frame", "no culling",
         "frame / no culling", "limit", "frame / limit", "fixed cost", "frame / fixed cost",
         "terrain / limit's terrain", "allocations per frame"},
        {},
        {}};
    return table;
}

ResultsTable& WalkTable() {
    static ResultsTable table{
        "The octree walk (per frame; its time with draw routines that send nothing)",
        {"map", "view", "nodes", "cube tests", "nodes passed", "leaves drawn", "walk µs",
         "walk / frame"},
        {},
        {}};
    return table;
}

void Report(benchmark::State& state, const BenchMap& map, View view, const FrameWalk& walk,
            const FrameSamples& samples, const FrameRunner& runner) {
    FrameTimes median{samples.frame.Median(), samples.noCulling.Median(), samples.limit.Median(),
                      samples.fixedCost.Median(), samples.walk.Median()};
    frameAllocations += runner.allocations;
    double allocationsPerFrame =
        static_cast<double>(runner.allocations) / static_cast<double>(runner.framesDrawn);
    double triangles = static_cast<double>(walk.patchesSent * 8);
    state.counters["patches_sent"] = static_cast<double>(walk.patchesSent);
    state.counters["triangles"] = triangles;
    state.counters["no_culling_ms"] = median.noCulling * 1e3;
    state.counters["limit_ms"] = median.limit * 1e3;
    state.counters["fixed_ms"] = median.fixedCost * 1e3;
    state.counters["walk_us"] = median.walk * 1e6;
    state.counters["allocs_per_frame"] = allocationsPerFrame;

    std::string key = map.label + std::string("/") + ViewName(view);
    double repeats = walk.distinctPatches == 0 ? 0
                                               : static_cast<double>(walk.patchesSent) /
                                                     static_cast<double>(walk.distinctPatches);
    FrameTable().SetRow(
        key, {map.label, ViewName(view), Count(walk.patchesSent), Cell(repeats),
              Count(static_cast<long long>(triangles)), Cell(median.frame * 1e3),
              Cell(median.noCulling * 1e3), Cell(median.frame / median.noCulling),
              Cell(median.limit * 1e3), Cell(median.frame / median.limit),
              Cell(median.fixedCost * 1e3), Cell(median.frame / median.fixedCost),
              Cell((median.frame - median.fixedCost) / (median.limit - median.fixedCost)),
              Cell(allocationsPerFrame)});
    WalkTable().SetRow(key,
                       {map.label, ViewName(view), Count(SurveyOctree(terrain).nodes),
                        Count(walk.cubeTests), Count(walk.nodesPassed), Count(walk.leavesDrawn),
                        Cell(median.walk * 1e6), Cell(median.walk / median.frame)});
}

void DrawFrameCase(benchmark::State& state, const BenchMap& map, View view) {
    if (!OpenViewer() || !LoadMap(map)) {
        state.SkipWithError("the viewer or the map could not be set up");
        return;
    }
    PlaceViewer(PlaceCamera(view, static_cast<float>(terrain.patchesAcross * map.step)));
    // The first frame also takes the frustum that every later frame takes again.
    DrawFrame();
    glFinish();
    FrameWalk walk = WalkLikeDraw(terrain, appContext.frustum, nullptr);
    if (TrianglesDrawn() != static_cast<std::uint64_t>(walk.patchesSent) * 8) {
        state.SkipWithError("the walk does not send what Terrain::Draw sends");
        return;
    }
    std::vector<float> sentVertices = SentVertices(walk);
    FrameRunner runner{sentVertices, EveryPatchLeaf(), nullptr};
    // Every variant once before timing, so that none pays for first use.
    runner.Frame();
    runner.NoCulling();
    runner.Limit();
    runner.FixedCost();
    runner.Walk();
    runner.allocations = 0;
    runner.framesDrawn = 0;

    FrameSamples samples;
    samples.Reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        double frame = runner.Frame();
        state.SetIterationTime(frame);
        samples.frame.Add(frame);
        samples.noCulling.Add(runner.NoCulling());
        samples.limit.Add(runner.Limit());
        samples.fixedCost.Add(runner.FixedCost());
        samples.walk.Add(runner.Walk());
    }
    Report(state, map, view, walk, samples, runner);
}

// Enough frames for steady medians, while a full run stays within minutes: with the
// million-patch map in view, one iteration's frames take several seconds.
benchmark::IterationCount FrameIterations(const BenchMap& map) {
    return std::clamp(2'000'000LL / map.Patches(), 4LL, 300LL);
}

void PrintRenderer() {
    if (OpenViewer()) {
        std::printf("\nRenderer: %s; OpenGL %s\n",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const BenchMap& map : kBenchMaps) {
        for (View view : kViews) {
            std::string name = "DrawFrame/size:" + std::to_string(map.size) +
                               "/step:" + std::to_string(map.step) + "/" + ViewName(view);
            benchmark::RegisterBenchmark(name.c_str(), DrawFrameCase, map, view)
                ->Iterations(FrameIterations(map))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRenderer();
    FrameTable().Print();
    WalkTable().Print();
    if (frameAllocations != 0) {
        std::printf("\nDrawFrame allocated %zu times; a frame must allocate nothing.\n",
                    frameAllocations);
        return 1;
    }
    return 0;
}
