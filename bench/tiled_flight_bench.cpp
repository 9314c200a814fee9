// A tiled scene's cost as the view flies over it: its files opened with the viewer's own reader,
// the store on its loader threads and the tiled renderer drawing at 800 x 600 in a headless
// Mesa context (llvmpipe), each frame ended with glFinish. It measures the first picture (from
// opening the files to the coarsest level drawn), then flies for 10 s along the map's diagonal
// 60 units above the ground at 1 pixel of error, and reports the frames' median, 99th
// percentile and worst times, the frames drawn, the tiles uploaded, the triangles, the process's
// resident memory at its highest during the flight and the bytes read from the files in it.
// LENGTH, when given, is the flight's length along the diagonal in samples in place of 60% of
// it, so that maps of different sizes can be flown over the same ground.
// HEIGHTS and COLOURS may be URLs (http:// or https://): the files are then opened as the viewer
// opens a remote scene's (app/remote_scene.h: the run's transport, the disk cache of the default
// tile-cache-mb under $XDG_CACHE_HOME/veltra/tiles, the remote store's loaders), and the bytes
// fetched from the server in the flight are reported against the tiles' compressed bytes read.
// Usage: tiled_flight_bench HEIGHTS.tif [COLOURS.tif] [SECONDS] [LENGTH]

#include "app/remote_scene.h"
#include "app/setting_table.h"
#include "app/tiled_scene.h"
#include "bench/samples.h"
#include "media/web_file.h"
#include "platform/gl.h"
#include "terrain/tile_store.h"
#include "terrain/tiled_lod.h"
#include "tests/support/headless_gl.h"
#include "view/frustum.h"
#include "view/projection.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The viewer's window, its default pixel error, and how high the flight keeps above the ground.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kPixelError = 1.0f;
constexpr float kAboveGround = 60.0f;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS of /proc/self/status, in MB.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0.0;
}

// The frames' times spent choosing tiles and uploading (Update), handing the draws to OpenGL
// (Draw) and waiting for the rasterizer to finish them (glFinish), in ms.
Samples updates;
Samples submits;
Samples finishes;

// The frames' triangles.
Samples triangles;

// Draws one frame from `eye` looking towards `target`; its time in ms.
double DrawFrame(TiledLod* tiled, const Vector3& eye, const Vector3& target, float far) {
    Clock::time_point start = Clock::now();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kDesignedFieldOfView, static_cast<double>(kWidth) / kHeight, kDesignedNearPlane,
                   far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0, 1.0, 0.0);
    Frustum frustum{};
    frustum.Extract();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Clock::time_point update = Clock::now();
    tiled->Update(LodView{eye, kWidth, kHeight, kDesignedFieldOfView, kPixelError}, frustum);
    updates.Add(MillisecondsSince(update));
    triangles.Add(tiled->TriangleCount());
    Clock::time_point submit = Clock::now();
    tiled->Draw(true);
    submits.Add(MillisecondsSince(submit));
    Clock::time_point finish = Clock::now();
    glFinish();
    finishes.Add(MillisecondsSince(finish));
    return MillisecondsSince(start);
}

// The uploaded tiles' memory: the tiles in the renderer's pool, each in the renderer and the
// driver (UploadedTileBytes), in MB.
double UploadedMegabytes(const TiledLod& tiled) {
    int inUse = 0;
    for (int m = 0; m < tiled.meshCount; ++m) {
        inUse += tiled.meshes[m].inUse ? 1 : 0;
    }
    return static_cast<double>(inUse) * UploadedTileBytes(tiled.shape.tileSize) / (1 << 20);
}

// The scene's files, from disk or, for URLs, through the viewer's web files; `fetched` then asks
// the files' readers (the source's own) what they have fetched.
struct OpenedScene {
    TileSource source;
    int loaders = 0;
    RangeReader readers[2];

    std::uint64_t Fetched() const {
        std::uint64_t bytes = 0;
        for (const RangeReader& reader : readers) {
            bytes += reader.bytesFetched != nullptr ? reader.bytesFetched(reader.state) : 0;
        }
        return bytes;
    }
};

bool OpenScene(const char* heights, const char* colours, OpenedScene* scene, std::string* why) {
    scene->loaders =
        IsWebAddress(heights)
            ? kRemoteTileLoaderThreads
            : TileLoaderThreadsFor(static_cast<int>(std::thread::hardware_concurrency()));
    return OpenTiledSceneSource(heights, colours, &scene->source, scene->readers, why);
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()));
    return values[at];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "Usage: tiled_flight_bench HEIGHTS.tif [COLOURS.tif] [SECONDS] [LENGTH]\n");
        return 1;
    }
    const char* colours = argc > 2 && argv[2][0] != '\0' ? argv[2] : nullptr;
    double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    HeadlessGL gl(kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    double residentAtStart = ResidentMegabytes();

    Clock::time_point opening = Clock::now();
    OpenedScene scene;
    std::string why;
    if (!OpenScene(argv[1], colours, &scene, &why)) {
        std::fprintf(stderr, "tiled_flight_bench: %s\n", why.c_str());
        return 1;
    }
    PyramidShape shape = scene.source.shape;
    TiledMemoryShare share = ShareTiledMemory(
        static_cast<std::size_t>(kMemoryBudgetSetting.byDefault) << 20, shape.tileSize);
    TileStore* store =
        StartTileStore(scene.source, TileStoreOptions{share.storeBytes, scene.loaders});
    TiledLod tiled;
    if (!tiled.Start(store, shape, share.uploadedTiles)) {
        std::fprintf(stderr, "tiled_flight_bench: no memory for the renderer\n");
        return 1;
    }
    float side = static_cast<float>(std::max(shape.width, shape.height));
    float far = 2.0f * side;
    // The start view: above the map's first corner, looking along the diagonal.
    Vector3 eye{side * 0.05f, 255.0f + kAboveGround, side * 0.05f};
    Vector3 along{0.7071f, 0.0f, 0.7071f};
    auto target = [&](const Vector3& at) {
        return Vector3{at.x + 200.0f * along.x, at.y - 80.0f, at.z + 200.0f * along.z};
    };
    while (tiled.TilesDrawn() == 0 && MillisecondsSince(opening) < 10000.0) {
        DrawFrame(&tiled, eye, target(eye), far);
    }
    double firstPicture = MillisecondsSince(opening);

    // Across 60% of the diagonal, or LENGTH samples of it, in the flight's time.
    float length = argc > 4 ? std::strtof(argv[4], nullptr) : side * 0.6f * std::sqrt(2.0f);
    float speed = length / std::sqrt(2.0f) / static_cast<float>(seconds);
    Samples frames;
    frames.Reserve(100000);
    for (Samples* parts : {&updates, &submits, &finishes}) {
        parts->values.clear();
        parts->Reserve(100000);
    }
    triangles.values.clear();
    triangles.Reserve(100000);
    double highestResident = ResidentMegabytes();
    Clock::time_point flying = Clock::now();
    Clock::time_point last = flying;
    int uploadsBefore = tiled.uploads;
    std::uint64_t readBefore = TileBytesRead(store);
    std::uint64_t fetchedBefore = scene.Fetched();
    while (MillisecondsSince(flying) < seconds * 1000.0) {
        float elapsed = std::chrono::duration<float>(Clock::now() - last).count();
        last = Clock::now();
        eye.x += along.x * speed * elapsed;
        eye.z += along.z * speed * elapsed;
        float ground = 0.0f;
        if (tiled.HeightAt(eye.x, eye.z, &ground)) {
            eye.y = ground + kAboveGround;
        }
        frames.Add(DrawFrame(&tiled, eye, target(eye), far));
        if (frames.values.size() % 16 == 0) {
            highestResident = std::max(highestResident, ResidentMegabytes());
        }
    }
    highestResident = std::max(highestResident, ResidentMegabytes());
    std::printf("map %d x %d, %d levels, tiles of %d%s\n", shape.width, shape.height,
                shape.levelCount, shape.tileSize, colours != nullptr ? ", with colours" : "");
    std::printf("first picture %.0f ms\n", firstPicture);
    std::printf("flight %.0f s: %zu frames, median %.1f ms, 99th percentile %.1f ms, worst %.1f "
                "ms (choosing and uploading: median %.1f ms, worst %.1f ms; handing the draws "
                "to OpenGL: median %.1f ms; waiting for them: median %.1f ms); %d tiles uploaded, "
                "%d drawn at the end, %d triangles (median %.0f)\n",
                seconds, frames.values.size(), frames.Median(), Percentile(frames.values, 0.99),
                Percentile(frames.values, 1.0), updates.Median(), Percentile(updates.values, 1.0),
                submits.Median(), finishes.Median(), tiled.uploads - uploadsBefore,
                tiled.TilesDrawn(), tiled.TriangleCount(), triangles.Median());
    struct mallinfo2 heap = mallinfo2();
    std::printf("resident memory: %.0f MB at the start, %.0f MB at most in the flight; the store "
                "holds %.0f MB of tiles, the uploaded tiles take %.0f MB; the heap holds %.0f MB "
                "free; %.1f MB read from disk in the flight\n",
                residentAtStart, highestResident,
                static_cast<double>(ResidentBytes(store)) / (1 << 20), UploadedMegabytes(tiled),
                static_cast<double>(heap.fordblks) / (1 << 20),
                static_cast<double>(TileBytesRead(store) - readBefore) / (1 << 20));
    if (IsWebAddress(argv[1])) {
        double read = static_cast<double>(TileBytesRead(store) - readBefore);
        double fetched = static_cast<double>(scene.Fetched() - fetchedBefore);
        std::printf("fetched from the server in the flight: %.1f MB, %.3f times the tiles' "
                    "compressed bytes read; %.1f MB in all with the opening\n",
                    fetched / (1 << 20), read > 0 ? fetched / read : 0.0,
                    static_cast<double>(scene.Fetched()) / (1 << 20));
    }
    tiled.ReleaseGl();
    StopTileStore(store);
    StopRunWebFiles();
    return 0;
}
