// The viewer's frame on real Mesa (llvmpipe) in a real 800 x 600 window of an X display:
// DrawFrame with the shipped scene and the two million-patch maps, from three camera places.
// Every frame ends as the viewer's does, with the buffer swap of that window (the SDL platform,
// as in the viewer), and then glFinish. Each iteration draws, one after the other, the frame
// itself and the frames it is compared with, so that the ratios come from the same stretch of
// time on a noisy machine:
//   - designed: DrawFrame as the viewer draws it;
//   - the limit: the same frame with the terrain drawn at full resolution another way, every
//     patch of the leaves that the frame's culling keeps drawn once (the designed renderer
//     draws a patch once per visible leaf that lists it), with the same texture coordinates,
//     state and texture. Three ways are timed and the fastest of them is the limit:
//       client arrays: the mesh and the coordinate table as client-side arrays, one
//         glDrawElements over the patches' indices;
//       buffer objects: the same arrays in a static vertex buffer and the view's indices in a
//         static element buffer, one glDrawElements;
//       display list: the view's triangles compiled once into a list, one glCallList;
//     each is the cheapest per-frame cost of its way, since the view's indices or list are
//     made once, outside the timing;
//   - lod: the same frame drawn by the lod renderer at pixel errors 0.5, 1 and 2, its
//     triangles counted by the renderer;
//   - the fixed cost: the frame without terrain: clear, grid, overlay and buffer swap;
//   - the octree walk: OctreeNode::CullAndDraw on the real tree with every leaf's draw routine
//     swapped for one that sends nothing (restored afterwards), so the walk's cube tests and
//     leaf calls are timed on their own.
// The limit's ways draw from a stand-in leaf that the frame's walk always reaches: its draw
// routine closes the terrain's triangle batch, draws, and opens an empty batch for
// Terrain::Draw to close. The reported time of an iteration is the designed frame's; the
// tables give the median of each variant. VELTRA_BENCH_LOD_BUFFER_BYTES (bytes) lowers the
// most bytes of vertices the lod renderer keeps in one buffer, so that a run with it set and
// one without time the lod frames drawn from several vertex buffers and from one.

#define GL_GLEXT_PROTOTYPES

#include "app/app_context.h"
#include "app/configuration.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/rendering_context.h"
#include "bench/allocation_counter.h"
#include "bench/bench_scene.h"
#include "bench/benchmark_runs.h"
#include "bench/gl_paths.h"
#include "bench/octree_survey.h"
#include "bench/results_table.h"
#include "bench/samples.h"
#include "media/texture_manager.h"
#include "platform/messages.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "tests/terrain/terrain_load.h"
#include "view/start_view.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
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
// material, all on the viewer's own platform.
bool OpenViewer() {
    static const bool opened = [] {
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

const char* RunName(Relief relief) {
    switch (relief) {
    case Relief::Shipped:
        return "shipped";
    case Relief::Noisy:
        return "noisy";
    case Relief::Smooth:
        return "smooth";
    case Relief::Rough:
        return "rough";
    case Relief::Smooth16:
        return "smooth16";
    }
    return "";
}

// A 16-bit map read as 16 bits has heights between whole units; read one byte a sample it
// would have none.
bool HeightsAsWritten(const BenchMap& map) {
    if (map.relief != Relief::Smooth16) {
        return true;
    }
    return std::any_of(terrain.vertices.begin(), terrain.vertices.end(), [](const Vector3& v) {
        return v.y != static_cast<float>(static_cast<int>(v.y));
    });
}

// The most bytes of vertices in one of the lod renderer's buffers: VELTRA_BENCH_LOD_BUFFER_BYTES
// where set, to time the lod frames with the vertices in several buffers against one.
std::size_t LodVertexBufferBytes() {
    const char* bytes = std::getenv("VELTRA_BENCH_LOD_BUFFER_BYTES");
    return bytes != nullptr ? std::strtoull(bytes, nullptr, 10) : kLodVertexBufferBytes;
}

// Loads the map into the viewer's terrain, textures it with the shipped texture and uploads it
// for the limit's buffer objects, unless it is the map loaded last.
bool LoadMap(const BenchMap& map) {
    static const BenchMap* loaded = nullptr;
    if (loaded == &map) {
        return true;
    }
    loaded = nullptr;
    TextureManager::Instance()->ReleaseTexture(terrain.textureName);
    LoadHeightmap(&terrain, HeightmapPath(map).c_str(), map.size, map.size, map.step);
    terrain.ApplyTexture(SceneDataFile("Terrain.tga").c_str(), terrain.patchesAcross,
                         terrain.patchesDown, true);
    if (terrain.root == nullptr || terrain.textureName == -1 || !HeightsAsWritten(map)) {
        return false;
    }
    appContext.renderers.lod.ReleaseBuffers();
    appContext.renderers.lod.vertexBufferBytes = LodVertexBufferBytes();
    if (!appContext.renderers.lod.Build(terrain)) {
        return false;
    }
    std::printf("%s: the lod renderer's vertices in %zu buffers\n", map.label,
                appContext.renderers.lod.VertexBufferCount());
    loaded = &map;
    return true;
}

void PlaceViewer(const CameraPlace& place) {
    appContext.viewDepth = place.viewDepth;
    ConfigureProjection(kWindowWidth, kWindowHeight, place.viewDepth);
    appContext.camera.Place(place.eye.x, place.eye.y, place.eye.z, place.at.x, place.at.y,
                            place.at.z, place.up.x, place.up.y, place.up.z);
}

// Handles the window's waiting messages, as the viewer's loop does between frames.
void HandleMessages() {
    WindowMessage message;
    while (PlatformPeekMessage(&message)) {
        PlatformDispatchMessage(message);
    }
}

static_assert(sizeof(Vector3) == 3 * sizeof(float), "the mesh is an array of x, y, z");
static_assert(sizeof(TexCoord) == 2 * sizeof(float), "the table is an array of u, v");

// What the limit's ways draw from: the view's patches as triangle vertex indices into the mesh
// and its coordinate table, in static buffer objects and compiled into a display list.
struct LimitScene {
    IndexedTriangles triangles;
    StaticBuffers buffers;
    CompiledList list;
};
LimitScene limitScene;

// The lod renderer's triangles of the frame at 1 px, its vertices renumbered in the order the
// triangles first use them, in static buffer objects and compiled into a display list: the two
// fastest ways found here to draw the same triangles, with no choosing and no upload in the
// frame (the list would have to be compiled again whenever the triangles change).
struct LodLimitScene {
    std::vector<LodVertex> vertices;
    IndexedTriangles triangles;
    StaticBuffers buffers;
    CompiledList list;
};
LodLimitScene lodLimitScene;

// The limit's draw routines, called inside the terrain's triangle batch.
void LimitFromClientArrays(const Terrain&, const OctreeNode&) {
    glEnd();
    DrawWithClientArrays(limitScene.triangles);
    glBegin(GL_TRIANGLES);
}

void LimitFromBufferObjects(const Terrain&, const OctreeNode&) {
    glEnd();
    limitScene.buffers.Draw();
    glBegin(GL_TRIANGLES);
}

void LimitFromDisplayList(const Terrain&, const OctreeNode&) {
    glEnd();
    limitScene.list.Draw();
    glBegin(GL_TRIANGLES);
}

void LodLimitFromBufferObjects(const Terrain&, const OctreeNode&) {
    glEnd();
    lodLimitScene.buffers.Draw();
    glBegin(GL_TRIANGLES);
}

void LodLimitFromDisplayList(const Terrain&, const OctreeNode&) {
    glEnd();
    lodLimitScene.list.Draw();
    glBegin(GL_TRIANGLES);
}

struct LimitWay {
    const char* name;
    DrawRoutine draw;
};
constexpr LimitWay kLimitWays[] = {{"client arrays", LimitFromClientArrays},
                                   {"buffer objects", LimitFromBufferObjects},
                                   {"display list", LimitFromDisplayList}};
constexpr std::size_t kLimitWayCount = sizeof(kLimitWays) / sizeof(kLimitWays[0]);
constexpr LimitWay kLodLimitWays[] = {{"buffer objects", LodLimitFromBufferObjects},
                                      {"display list", LodLimitFromDisplayList}};
constexpr std::size_t kLodLimitWayCount = sizeof(kLodLimitWays) / sizeof(kLodLimitWays[0]);

constexpr float kLodErrors[] = {0.5f, 1.0f, 2.0f};
constexpr std::size_t kLodErrorCount = sizeof(kLodErrors) / sizeof(kLodErrors[0]);
// The pixel error of the lod renderer's limit and of its frames without overlays.
constexpr float kLodLimitError = 1.0f;

// The view's indices into the mesh, its static buffers and display list, for patches given by
// first vertex.
void PrepareLimit(const std::vector<int>& visiblePatches) {
    IndexedTriangles& triangles = limitScene.triangles;
    triangles =
        IndexedTriangles{&terrain.vertices[0].x, sizeof(Vector3),         &terrain.texCoords[0].u,
                         sizeof(TexCoord),       terrain.vertices.size(), {}};
    triangles.indices.reserve(visiblePatches.size() * 24);
    for (int first : visiblePatches) {
        for (int q : kPatchTriangleVertices) {
            triangles.indices.push_back(static_cast<GLuint>(first + q));
        }
    }
    limitScene.buffers.Upload(triangles);
    limitScene.list.Compile(triangles);
}

// The lod renderer's current triangles with their vertices renumbered in order of first use.
void PrepareLodLimit() {
    const TerrainLod& lod = appContext.renderers.lod;
    std::vector<GLuint> renumbered(lod.VertexCount(), ~GLuint{0});
    lodLimitScene.vertices.clear();
    IndexedTriangles& triangles = lodLimitScene.triangles;
    triangles.indices.clear();
    for (int at = 0; at < lod.indexCount; ++at) {
        GLuint& index = renumbered[lod.indices[at]];
        if (index == ~GLuint{0}) {
            index = static_cast<GLuint>(lodLimitScene.vertices.size());
            lodLimitScene.vertices.push_back(lod.vertices[lod.indices[at]]);
        }
        triangles.indices.push_back(index);
    }
    triangles.positions = &lodLimitScene.vertices[0].x;
    triangles.positionStride = sizeof(LodVertex);
    triangles.texCoords = &lodLimitScene.vertices[0].u;
    triangles.texCoordStride = sizeof(LodVertex);
    triangles.vertexCount = lodLimitScene.vertices.size();
    lodLimitScene.buffers.Upload(triangles);
    lodLimitScene.list.Compile(triangles);
}

// A leaf that every walk reaches and draws, with the given routine and no patches.
std::unique_ptr<OctreeNode> StandInLeaf(DrawRoutine routine) {
    auto leaf = std::make_unique<OctreeNode>(terrain, 0);
    leaf->centre = terrain.root->centre;
    leaf->width = 1.0e7f;
    leaf->drawRoutine = routine;
    return leaf;
}

// The triangles that the terrain's drawing really sent with the frame's frustum, as Mesa
// counts them.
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

// TrianglesDrawn with `root` in the terrain's place.
std::uint64_t TrianglesDrawnWith(std::unique_ptr<OctreeNode>* root) {
    std::swap(terrain.root, *root);
    std::uint64_t triangles = TrianglesDrawn();
    std::swap(terrain.root, *root);
    return triangles;
}

void SendNothing(const Terrain&, const OctreeNode&) {}

// The frame variants, each timed from the first GL call to the end of glFinish after the
// buffer swap. DrawFrame's own allocations are counted in the designed frames.
struct FrameRunner {
    std::array<std::unique_ptr<OctreeNode>, kLimitWayCount> limitLeaves;
    std::unique_ptr<OctreeNode> noTerrain;
    std::array<std::unique_ptr<OctreeNode>, kLodLimitWayCount> lodLimitLeaves;
    std::size_t allocations = 0;
    int framesDrawn = 0;

    double TimedFrame() {
        HandleMessages();
        Clock::time_point start = Clock::now();
        DrawFrame();
        glFinish();
        return SecondsSince(start);
    }

    double Frame() {
        std::size_t before = AllocationCount();
        double seconds = TimedFrame();
        allocations += AllocationCount() - before;
        framesDrawn++;
        return seconds;
    }

    // DrawFrame with another octree in the terrain's place.
    double FrameWithOctree(std::unique_ptr<OctreeNode>* octree) {
        std::swap(terrain.root, *octree);
        double seconds = TimedFrame();
        std::swap(terrain.root, *octree);
        return seconds;
    }

    double Limit(std::size_t way) { return FrameWithOctree(&limitLeaves[way]); }

    // The frame in lod mode at `pixelError`; its allocations are counted like the designed
    // frame's.
    double Lod(float pixelError, int* triangles) {
        appContext.renderers.current = TerrainRenderer::Lod;
        appContext.settings.pixelError = pixelError;
        double seconds = Frame();
        *triangles = appContext.renderers.lod.TriangleCount();
        appContext.renderers.current = TerrainRenderer::Designed;
        return seconds;
    }
    double FixedCost() { return FrameWithOctree(&noTerrain); }

    // The frames without their overlays (no frame rate, no lod line), so that the renderers'
    // own parts compare: designed, lod at 1 px, and the lod renderer's 1 px triangles drawn
    // the fastest ways (kLodLimitWays) in the designed frame's state.
    double Bare(double (FrameRunner::*frame)()) {
        appContext.showFrameRate = false;
        double seconds = (this->*frame)();
        appContext.showFrameRate = true;
        return seconds;
    }
    double DesignedFrame() { return Frame(); }
    double LodFrame() {
        int triangles = 0;
        return Lod(kLodLimitError, &triangles);
    }
    double LodLimitFrame(std::size_t way) { return FrameWithOctree(&lodLimitLeaves[way]); }
    double LodLimitFromBuffers() { return LodLimitFrame(0); }
    double LodLimitFromList() { return LodLimitFrame(1); }

    // The lod renderer's choice of triangles alone (TerrainLod::Update) for the frame's view
    // at `pixelError`, as the frame makes it.
    double LodUpdate(float pixelError) {
        LodView view{appContext.camera.position, appContext.clientRect.right,
                     appContext.clientRect.bottom, kDesignedFieldOfView, pixelError};
        Clock::time_point start = Clock::now();
        appContext.renderers.lod.Update(view, appContext.frustum);
        return SecondsSince(start);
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
    Samples frame, fixedCost, walk, designedBare, lodBare;
    std::array<Samples, kLodLimitWayCount> lodLimit;
    std::array<Samples, kLimitWayCount> limit;
    std::array<Samples, kLodErrorCount> lod;
    std::array<Samples, kLodErrorCount> lodUpdate;
    std::array<int, kLodErrorCount> lodTriangles{};

    void Reserve(std::size_t count) {
        for (Samples* samples :
             {&frame, &fixedCost, &walk, &designedBare, &lodBare, &lodLimit[0], &lodLimit[1]}) {
            samples->Reserve(count);
        }
        for (Samples& samples : limit) {
            samples.Reserve(count);
        }
        for (Samples& samples : lod) {
            samples.Reserve(count);
        }
        for (Samples& samples : lodUpdate) {
            samples.Reserve(count);
        }
    }
};

ResultsTable& FrameTable() {
    static ResultsTable table{
        "The frame (DrawFrame on llvmpipe, 800 x 600, ending with the window's buffer swap; "
        "median times in ms; the limit is the fastest way measured to draw each visible patch "
        "once at full resolution)",
        {"map", "view", "designed: patches sent", "repeats", "designed: triangles", "designed",
         "visible patches", "limit: triangles", "client arrays", "buffer objects", "display list",
         "limit", "limit's way", "designed / limit", "fixed cost", "allocations per frame"},
        {},
        {}};
    return table;
}

ResultsTable& LodTable() {
    static ResultsTable table{
        "The lod renderer (the same frames in lod mode; median times in ms; the limit and the "
        "designed frame as above)",
        {"map", "view", "pixel error", "lod: triangles", "lod", "of it: choosing", "limit",
         "designed", "lod / limit", "lod / designed", "designed / lod", "designed / limit"},
        {},
        {}};
    return table;
}

ResultsTable& LodPartTable() {
    static ResultsTable table{
        "The lod renderer's part at 1 px (the frames without their overlays; median times in "
        "ms; the lod limit is the faster of two frames with the lod renderer's own triangles, "
        "vertices renumbered in order of first use, from static buffer objects or a display "
        "list, nothing chosen or uploaded in the frame; designed without overlays on the "
        "shipped map only; the ceiling is the designed frame over the lod limit)",
        {"map", "view", "lod: triangles", "designed, bare", "lod, bare", "static buffers, bare",
         "display list, bare", "lod limit, bare", "lod limit's way", "lod / lod limit",
         "designed / lod, bare", "ceiling", "fixed cost"},
        {},
        {}};
    return table;
}

// The lod renderer's triangles of each smooth map, view and pixel error, for the twin table.
std::map<std::string, int> smoothTriangles;

std::string TwinKey(Relief relief, View view, std::size_t error) {
    return std::string(RunName(relief)) + "/" + ViewName(view) + "/" + std::to_string(error);
}

ResultsTable& TwinTable() {
    static ResultsTable table{
        "The smooth map in one byte a sample and its 16-bit twin (the same heights 256 times "
        "finer): the lod renderer's triangles in the same frames",
        {"view", "pixel error", "8-bit: triangles", "16-bit: triangles", "8-bit / 16-bit"},
        {},
        {}};
    return table;
}

void FillTwinTable() {
    for (View view : kViews) {
        for (std::size_t e = 0; e < kLodErrorCount; ++e) {
            auto eight = smoothTriangles.find(TwinKey(Relief::Smooth, view, e));
            auto sixteen = smoothTriangles.find(TwinKey(Relief::Smooth16, view, e));
            if (eight == smoothTriangles.end() || sixteen == smoothTriangles.end()) {
                continue;
            }
            TwinTable().SetRow(
                std::string(ViewName(view)) + "/" + Cell(kLodErrors[e]),
                {ViewName(view), Cell(kLodErrors[e]), Count(eight->second), Count(sixteen->second),
                 Cell(static_cast<double>(eight->second) / std::max(sixteen->second, 1))});
        }
    }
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
    double frame = samples.frame.Median();
    std::size_t fastest = 0;
    for (std::size_t way = 1; way < kLimitWayCount; ++way) {
        if (samples.limit[way].Median() < samples.limit[fastest].Median()) {
            fastest = way;
        }
    }
    double limit = samples.limit[fastest].Median();
    frameAllocations += runner.allocations;
    double allocationsPerFrame =
        static_cast<double>(runner.allocations) / static_cast<double>(runner.framesDrawn);
    state.counters["patches_sent"] = static_cast<double>(walk.patchesSent);
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["designed_per_limit"] = frame / limit;
    state.counters["allocs_per_frame"] = allocationsPerFrame;

    std::string key = map.label + std::string("/") + ViewName(view);
    double repeats = walk.distinctPatches == 0 ? 0
                                               : static_cast<double>(walk.patchesSent) /
                                                     static_cast<double>(walk.distinctPatches);
    FrameTable().SetRow(
        key, {map.label, ViewName(view), Count(walk.patchesSent), Cell(repeats),
              Count(walk.patchesSent * 8), Cell(frame * 1e3), Count(walk.distinctPatches),
              Count(walk.distinctPatches * 8), Cell(samples.limit[0].Median() * 1e3),
              Cell(samples.limit[1].Median() * 1e3), Cell(samples.limit[2].Median() * 1e3),
              Cell(limit * 1e3), kLimitWays[fastest].name, Cell(frame / limit),
              Cell(samples.fixedCost.Median() * 1e3), Cell(allocationsPerFrame)});
    for (std::size_t e = 0; e < kLodErrorCount; ++e) {
        smoothTriangles[TwinKey(map.relief, view, e)] = samples.lodTriangles[e];
        double lod = samples.lod[e].Median();
        LodTable().SetRow(key + "/" + Cell(kLodErrors[e]),
                          {map.label, ViewName(view), Cell(kLodErrors[e]),
                           Count(samples.lodTriangles[e]), Cell(lod * 1e3),
                           Cell(samples.lodUpdate[e].Median() * 1e3), Cell(limit * 1e3),
                           Cell(frame * 1e3), Cell(lod / limit), Cell(lod / frame),
                           Cell(frame / lod), Cell(frame / limit)});
    }
    double lodBare = samples.lodBare.Median();
    double designedBare = samples.designedBare.Median();
    std::size_t lodFastest = samples.lodLimit[1].Median() < samples.lodLimit[0].Median() ? 1 : 0;
    double lodLimit = samples.lodLimit[lodFastest].Median();
    LodPartTable().SetRow(
        key, {map.label, ViewName(view), Count(lodLimitScene.triangles.IndexCount() / 3),
              designedBare > 0 ? Cell(designedBare * 1e3) : "-", Cell(lodBare * 1e3),
              Cell(samples.lodLimit[0].Median() * 1e3), Cell(samples.lodLimit[1].Median() * 1e3),
              Cell(lodLimit * 1e3), kLodLimitWays[lodFastest].name, Cell(lodBare / lodLimit),
              designedBare > 0 ? Cell(designedBare / lodBare) : "-", Cell(frame / lodLimit),
              Cell(samples.fixedCost.Median() * 1e3)});
    WalkTable().SetRow(key,
                       {map.label, ViewName(view), Count(SurveyOctree(terrain).nodes),
                        Count(walk.cubeTests), Count(walk.nodesPassed), Count(walk.leavesDrawn),
                        Cell(samples.walk.Median() * 1e6), Cell(samples.walk.Median() / frame)});
}

// Each way of the limit must draw what it was given: every visible patch once.
bool LimitWaysDrawEveryVisiblePatchOnce(FrameRunner* runner, const FrameWalk& walk) {
    for (std::unique_ptr<OctreeNode>& leaf : runner->limitLeaves) {
        if (TrianglesDrawnWith(&leaf) != static_cast<std::uint64_t>(walk.distinctPatches) * 8) {
            return false;
        }
    }
    return true;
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
    std::vector<int> visiblePatches;
    FrameWalk walk = WalkLikeDraw(terrain, appContext.frustum, &visiblePatches);
    if (TrianglesDrawn() != static_cast<std::uint64_t>(walk.patchesSent) * 8) {
        state.SkipWithError("the walk does not send what Terrain::Draw sends");
        return;
    }
    PrepareLimit(visiblePatches);
    FrameRunner runner;
    for (std::size_t way = 0; way < kLimitWayCount; ++way) {
        runner.limitLeaves[way] = StandInLeaf(kLimitWays[way].draw);
    }
    if (!LimitWaysDrawEveryVisiblePatchOnce(&runner, walk)) {
        state.SkipWithError("a way of the limit does not draw every visible patch once");
        return;
    }
    int lodLimitTriangles = 0;
    runner.Lod(kLodLimitError, &lodLimitTriangles);
    PrepareLodLimit();
    for (std::size_t way = 0; way < kLodLimitWayCount; ++way) {
        runner.lodLimitLeaves[way] = StandInLeaf(kLodLimitWays[way].draw);
        if (TrianglesDrawnWith(&runner.lodLimitLeaves[way]) !=
            static_cast<std::uint64_t>(lodLimitTriangles)) {
            state.SkipWithError("a lod limit does not draw the lod renderer's triangles");
            return;
        }
    }
    // The designed frame without overlays only where the overlay is a noticeable part of it.
    bool designedBare = map.relief == Relief::Shipped;
    FrameSamples samples;
    samples.Reserve(static_cast<std::size_t>(state.max_iterations));
    // Every variant once before timing, so that none pays for first use.
    runner.Frame();
    for (std::size_t way = 0; way < kLimitWayCount; ++way) {
        runner.Limit(way);
    }
    for (std::size_t e = 0; e < kLodErrorCount; ++e) {
        runner.Lod(kLodErrors[e], &samples.lodTriangles[e]);
    }
    runner.FixedCost();
    runner.Walk();
    runner.Bare(&FrameRunner::LodFrame);
    runner.Bare(&FrameRunner::LodLimitFromBuffers);
    runner.Bare(&FrameRunner::LodLimitFromList);
    runner.allocations = 0;
    runner.framesDrawn = 0;

    for (auto _ : state) {
        double frame = runner.Frame();
        state.SetIterationTime(frame);
        samples.frame.Add(frame);
        for (std::size_t way = 0; way < kLimitWayCount; ++way) {
            samples.limit[way].Add(runner.Limit(way));
        }
        for (std::size_t e = 0; e < kLodErrorCount; ++e) {
            samples.lod[e].Add(runner.Lod(kLodErrors[e], &samples.lodTriangles[e]));
            samples.lodUpdate[e].Add(runner.LodUpdate(kLodErrors[e]));
        }
        samples.fixedCost.Add(runner.FixedCost());
        samples.walk.Add(runner.Walk());
        if (designedBare) {
            samples.designedBare.Add(runner.Bare(&FrameRunner::DesignedFrame));
        }
        samples.lodBare.Add(runner.Bare(&FrameRunner::LodFrame));
        samples.lodLimit[0].Add(runner.Bare(&FrameRunner::LodLimitFromBuffers));
        samples.lodLimit[1].Add(runner.Bare(&FrameRunner::LodLimitFromList));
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
    for (const BenchMap& map : kFrameMaps) {
        for (View view : kViews) {
            std::string name = "DrawFrame/" + std::string(RunName(map.relief)) +
                               "/size:" + std::to_string(map.size) +
                               "/step:" + std::to_string(map.step) + "/" + ViewName(view);
            RegisterTimedCase(name, FrameIterations(map), DrawFrameCase, map, view);
        }
    }
    if (!RunRegisteredCases(argc, argv)) {
        return 1;
    }
    PrintRenderer();
    FrameTable().Print();
    LodTable().Print();
    LodPartTable().Print();
    FillTwinTable();
    TwinTable().Print();
    WalkTable().Print();
    if (frameAllocations != 0) {
        std::printf("\nDrawFrame allocated %zu times; a frame must allocate nothing.\n",
                    frameAllocations);
        return 1;
    }
    return 0;
}
