// The lod renderer's triangles against the reference's (tests/terrain/lod_reference.h: the
// same halving of the same grid, refined until every sample's own projected error is within
// the pixel), at 1 pixel in an 800 x 600 view, in three views: low across the map, the whole
// map seen straight down, and the start view an import frames the map with. The maps are the
// frame benchmark's rough and smooth million-patch maps, the smooth one's 16-bit twin and,
// when a GeoTIFF elevation model is named (lod_reference_bench [DEM.tif]), that model
// resampled to the same grid, its relief stretched to the maps' 0 to 255. Prints a table of the
// triangles in view of each, their ratio and the renderer's choosing time (median of 15).
#include "bench/bench_scene.h"
#include "platform/scripted/platform_script.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "tests/support/headless_gl.h"
#include "tests/terrain/lod_reference.h"
#include "tests/terrain/terrain_load.h"
#include "tools/height_field.h"
#include "tools/import/start_view_framing.h"
#include "view/frustum.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gdal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMapSize = 4096;
constexpr int kStep = 2;
constexpr int kChoosingRounds = 15;

using Clock = std::chrono::steady_clock;

struct BenchView {
    const char* name;
    ReferenceView view;
};

// The frame benchmark's low view across the map and its view of the whole map from above, and
// the import's start view.
std::vector<BenchView> ViewsOver(const TerrainLod& lod) {
    float extent = lod.columnX[lod.columns - 1];
    float height = 1.25f * extent;
    FramedView start = FrameWholeMap(extent, lod.rowZ[lod.rows - 1], lod.highest,
                                     static_cast<double>(kWidth) / kHeight);
    return {{"low across",
             {{extent / 2, 280, 0},
              {extent / 2, 120, extent},
              {0, 1, 0},
              45.0f,
              kWidth,
              kHeight,
              1.0f,
              1000.0f,
              1.0f}},
            {"whole from above",
             {{extent / 2, height, extent / 2},
              {extent / 2, 0, extent / 2},
              {0, 0, -1},
              45.0f,
              kWidth,
              kHeight,
              1.0f,
              1.1f * height,
              1.0f}},
            {"import's start view",
             {{start.eye[0], start.eye[1], start.eye[2]},
              {start.target[0], start.target[1], start.target[2]},
              {0, 1, 0},
              45.0f,
              kWidth,
              kHeight,
              1.0f,
              static_cast<float>(start.viewDepth),
              1.0f}}};
}

Frustum LoadView(const ReferenceView& view) {
    glViewport(0, 0, view.width, view.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(view.fieldOfViewY, static_cast<double>(view.width) / view.height,
                   view.nearDistance, view.farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.at.x, view.at.y, view.at.z, view.up.x,
              view.up.y, view.up.z);
    Frustum frustum{};
    frustum.Extract();
    return frustum;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The elevation model's first band resampled bilinearly to size x size samples, stretched to
// heights 0 to 255, as a 16-bit heightmap in the benchmark's temporary folder.
std::string DemHeightmap(const char* path, int size) {
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path, GA_ReadOnly);
    if (dataset == nullptr) {
        return {};
    }
    int across = GDALGetRasterXSize(dataset);
    int down = GDALGetRasterYSize(dataset);
    HeightField source(across, down);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    CPLErr read = GDALRasterIO(band, GF_Read, 0, 0, across, down, source.heights.data(), across,
                               down, GDT_Float32, 0, 0);
    int hasNoData = 0;
    double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    GDALClose(dataset);
    if (read != CE_None) {
        return {};
    }
    auto valid = [&](float h) { return !hasNoData || h != static_cast<float>(noData); };
    float low = 1e30f;
    float high = -1e30f;
    for (float h : source.heights) {
        if (valid(h)) {
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    for (float& h : source.heights) {
        h = valid(h) ? h : low;
    }
    HeightField field(size, size);
    float scale = 255.0f / std::max(high - low, 1e-3f);
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            float h = source.Interpolate(static_cast<float>(x) * (across - 1) / (size - 1),
                                         static_cast<float>(z) * (down - 1) / (size - 1));
            field.At(x, z) = (h - low) * scale;
        }
    }
    std::string file = ScratchFile("dem.r16");
    return field.WriteR16(file.c_str()) ? file : std::string();
}

void MeasureMap(const char* label, const std::string& path) {
    Terrain terrain;
    TerrainLod lod;
    if (path.empty() || !LoadHeightmap(&terrain, path.c_str(), kMapSize, kMapSize, kStep)) {
        std::printf("| %s | (could not be loaded) |\n", label);
        return;
    }
    Clock::time_point built = Clock::now();
    if (!lod.Build(terrain)) {
        std::printf("| %s | (no memory for the lod renderer) |\n", label);
        return;
    }
    std::printf("| %s | (the lod renderer's build: %.0f ms) |\n", label,
                std::chrono::duration<double, std::milli>(Clock::now() - built).count());
    for (const BenchView& bench : ViewsOver(lod)) {
        Frustum frustum = LoadView(bench.view);
        LodView view{bench.view.eye, kWidth, kHeight, bench.view.fieldOfViewY, 1.0f};
        std::vector<double> choosing;
        for (int round = 0; round < kChoosingRounds; ++round) {
            Clock::time_point start = Clock::now();
            lod.Update(view, frustum);
            choosing.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        LodReference reference(lod, bench.view);
        int passes = 0;
        Clock::time_point start = Clock::now();
        std::vector<LodTriangle> kept = reference.Refine(&passes);
        double refining = std::chrono::duration<double>(Clock::now() - start).count();
        int least = reference.CountInView(kept);
        std::printf("| %s | %s | %d | %d | %.2f | %.3f | %d walks, %.1f s |\n", label, bench.name,
                    lod.TriangleCount(), least,
                    static_cast<double>(lod.TriangleCount()) / std::max(least, 1), Median(choosing),
                    passes, refining);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    ResetPlatformScript();
    HeadlessGL gl(kWidth, kHeight);
    std::printf("| map | view | lod: triangles | reference: triangles | lod / reference | "
                "choosing ms | reference's refinement |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const BenchMap maps[] = {{"rough 4096 step 2", kMapSize, kStep, Relief::Rough},
                             {"smooth 4096 step 2", kMapSize, kStep, Relief::Smooth},
                             {"smooth 16-bit 4096 step 2", kMapSize, kStep, Relief::Smooth16}};
    for (const BenchMap& map : maps) {
        MeasureMap(map.label, HeightmapPath(map));
    }
    if (argc > 1) {
        MeasureMap("elevation model", DemHeightmap(argv[1], kMapSize));
    }
    return 0;
}
