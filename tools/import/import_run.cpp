#include "tools/import/import_run.h"

#include "app/scene_file.h"
#include "platform/cores.h"
#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"
#include "tools/image.h"
#include "tools/import/atomic_output.h"
#include "tools/import/draped_texture.h"
#include "tools/import/elevation_colouring.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/elevation_source.h"
#include "tools/import/import_progress.h"
#include "tools/import/import_summary.h"
#include "tools/import/map_layout.h"
#include "tools/import/scene_folder.h"
#include "tools/import/start_view_framing.h"
#include "tools/import/vertical_scale.h"
#include "tools/import/void_filling.h"
#include "tools/tga_writer.h"

#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

namespace {

// The default texture follows the input's resolution up to this side.
constexpr int kMaxDefaultTextureSize = 8192;
// An output more than this many times the input's resolution along a side only interpolates.
constexpr int kEnlargingWarning = 4;
// Above this many patches the scene starts with the lod renderer. Measured with the frame
// benchmark, the whole map in view: at 961 patches the lod frame is 0.81 to 0.84 of the
// designed one (both near the frame's fixed cost), at 16129 patches 0.43 to 0.47 and at 65025
// 0.36 to 0.45; "The renderer of an imported scene" in docs/performance.md has the table.
constexpr long long kLodAbovePatches = 4096;

// How far above the terrain an imported scene keeps the camera, in world units.
constexpr float kImportGroundClearance = 2.0f;
// What the viewer holds for each patch: nine vertices, their texture coordinates, and the
// octree's lists.
constexpr double kViewerBytesPerPatch = 9 * 12 + 9 * 8 + 40;
// GDAL's block cache: the source is read once, strip by strip, so a small cache is enough and
// keeps the memory bounded by the outputs rather than the input.
constexpr GIntBig kGdalCacheBytes = GIntBig{16} << 20;

int Fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "veltra-import: %s: %s\n", subject.c_str(), reason.c_str());
    return 1;
}

HeightMeaning ColouringFor(const ElevationSource& source) {
    HeightMeaning meaning;
    meaning.metres = source.heightsInMetres;
    meaning.groundKnown = source.georeferenced;
    meaning.latitude = source.centreLatitude;
    return meaning;
}

// The given size, or the smallest power of two at least the input's longer side.
int TextureSizeFor(const ImportOptions& options, const ElevationSource& source) {
    if (options.textureSize > 0) {
        return options.textureSize;
    }
    int side = std::max(source.width, source.height);
    int size = 2;
    while (size < side && size < kMaxDefaultTextureSize) {
        size *= 2;
    }
    return size;
}

void WarnWhenEnlarging(const ImportOptions& options, const ElevationSource& source,
                       const MapLayout& layout) {
    if (layout.demWidth <= kEnlargingWarning * source.width &&
        layout.demHeight <= kEnlargingWarning * source.height) {
        return;
    }
    std::fprintf(stderr,
                 "veltra-import: warning: %s: the map is %d x %d samples, more than %d times "
                 "the input's %d x %d along a side; the extra samples only interpolate (fewer "
                 "--patches keep it smaller)\n",
                 options.input.c_str(), layout.demWidth, layout.demHeight, kEnlargingWarning,
                 source.width, source.height);
}

// The most memory the import or the viewer showing its scene will hold, in bytes.
double MemoryNeeded(const MapLayout& layout, int textureSize, int sampleBytes) {
    double demSamples = static_cast<double>(layout.demWidth) * layout.demHeight;
    double mapSamples = static_cast<double>(layout.mapWidth) * layout.mapHeight;
    double texels = static_cast<double>(textureSize) * textureSize;
    double patches = static_cast<double>(layout.patchesAcross) * layout.patchesDown;
    // The heights as floats and as samples of up to two bytes; the map is written row by row.
    double import = demSamples * (sizeof(float) + sizeof(std::uint16_t)) + texels * 3 * 2;
    double viewer = patches * kViewerBytesPerPatch + mapSamples * sampleBytes + texels * 4;
    return std::max(import, viewer);
}

double MachineMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize : HUGE_VAL;
}

// False with the reason when the import would need more than half the machine's memory.
bool FitsInMemory(const MapLayout& layout, int textureSize, int sampleBytes, std::string* reason) {
    double needed = MemoryNeeded(layout, textureSize, sampleBytes);
    double machine = MachineMemory();
    if (needed <= machine / 2.0) {
        return true;
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    *reason = "would need about " + std::to_string(std::lround(needed / kMiB)) + " MiB (" +
              std::to_string(layout.patchesAcross) + " x " + std::to_string(layout.patchesDown) +
              " patches), more than half of this machine's " +
              std::to_string(std::lround(machine / kMiB)) +
              " MiB; fewer --patches or a larger --step make it smaller";
    return false;
}

std::string HeightmapName(const ImportOptions& options) {
    return options.name + HeightmapFileEnding(SampleBytes(options));
}

// The scene file: the five items, the start view framing the whole map, the far plane that
// reaches all of it, for a large map the lod renderer, a ground clearance and the sky.
SceneDescription SceneFor(const ImportOptions& options, const MapLayout& layout,
                          const std::vector<std::uint16_t>& dem) {
    SceneDescription scene{HeightmapName(options), layout.mapWidth,
                           layout.mapHeight,       layout.step,
                           options.name + ".tga",  {}};
    double perUnit = SampleBytes(options) == 2 ? kWordSamplesPerUnit : 1.0;
    double highest = dem.empty() ? 0.0 : *std::max_element(dem.begin(), dem.end()) / perUnit;
    FramedView view = FrameWholeMap(layout.ExtentX(), layout.ExtentZ(), highest, kFramedAspect);
    SceneSettings& settings = scene.settings;
    settings.startPositionGiven = true;
    settings.startTargetGiven = true;
    for (int axis = 0; axis < 3; ++axis) {
        settings.startPosition[axis] = view.eye[axis];
        settings.startTarget[axis] = view.target[axis];
    }
    settings.viewDepth = std::min(view.viewDepth, kMaxSceneViewDepth);
    settings.rendererGiven = true;
    long long patches = static_cast<long long>(layout.patchesAcross) * layout.patchesDown;
    settings.renderer =
        patches > kLodAbovePatches ? TerrainRenderer::Lod : TerrainRenderer::Designed;
    // A first-time user flies into the hills: keep the camera above them, and let the end of
    // the view melt into a horizon rather than a black edge.
    settings.groundClearanceGiven = true;
    settings.groundClearance = kImportGroundClearance;
    settings.skyGiven = true;
    settings.sky = true;
    return scene;
}

// Writes the whole map row by row: the resampled model in its corner, every sample beyond it a
// copy of the nearest edge sample, each sample `sampleBytes` bytes.
bool WriteHeightmap(const std::string& path, const std::vector<std::uint16_t>& dem,
                    const MapLayout& layout, int sampleBytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(layout.mapWidth) * sampleBytes);
    bool written = true;
    for (int z = 0; z < layout.mapHeight && written; ++z) {
        const std::uint16_t* demRow =
            &dem[static_cast<std::size_t>(std::min(z, layout.demHeight - 1)) * layout.demWidth];
        for (int x = 0; x < layout.mapWidth; ++x) {
            StoreHeightmapSample(&row[static_cast<std::size_t>(x) * sampleBytes],
                                 demRow[std::min(x, layout.demWidth - 1)], sampleBytes);
        }
        written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && written;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Everything after the layout: allocations here grow with the requested size.
int Import(const ImportOptions& options, const ElevationSource& source, const MapLayout& layout) {
    ThreadTeam team(options.threads > 0 ? options.threads : PlatformCountAvailableCores());
    ImportProgress progress;
    ImportReport report;
    report.textureSize = TextureSizeFor(options, source);
    std::string reason;
    HeightField grid(layout.demWidth, layout.demHeight);
    if (!ResampleElevation(source, &grid, &report.statistics, &progress, &team, &reason)) {
        progress.Finish();
        return Fail(options.input, reason);
    }
    if (report.statistics.validSamples == 0) {
        progress.Finish();
        return Fail(options.input, "holds only nodata (no valid height)");
    }
    progress.Report("filling voids", 0.0);
    report.filledSamples = FillVoids(&grid, &team);
    VerticalScale scale =
        ChooseVerticalScale(options, grid, layout.groundSample, source.georeferenced,
                            std::max(layout.ExtentX(), layout.ExtentZ()), &team);
    if (!CheckVerticalScale(scale, report.statistics.highest - report.statistics.lowest, &reason)) {
        progress.Finish();
        return Fail(options.input, reason);
    }
    std::vector<std::uint16_t> dem;
    report.clippedSamples = QuantiseHeights(grid, scale, SampleBytes(options), &dem);
    progress.Report("colouring", 0.0);
    Image texture(report.textureSize, report.textureSize, 3);
    if (!options.textureImage.empty()) {
        if (!DrapeTexture(options.textureImage, source, layout, report.textureSize, &texture, &team,
                          &reason)) {
            progress.Finish();
            return Fail(options.textureImage, reason);
        }
    } else {
        texture =
            ColourElevation(grid, layout, scale, ColouringFor(source), report.textureSize, &team);
    }
    progress.Report("writing", 0.0);
    AtomicOutput output(options.outputFolder);
    std::string heightmapPath = output.Stage(HeightmapName(options));
    std::string texturePath = output.Stage(options.name + ".tga");
    std::string scenePath = output.Stage(options.name + ".scene");
    SceneDescription scene = SceneFor(options, layout, dem);
    report.scene = scene.settings;
    std::string line = FormatSceneFile(scene);
    bool written = WriteHeightmap(heightmapPath, dem, layout, SampleBytes(options)) &&
                   WriteTga(texturePath.c_str(), texture) &&
                   WriteBytes(scenePath, std::vector<std::uint8_t>(line.begin(), line.end()));
    if (written) {
        progress.Report("writing", 1.0);
    }
    progress.Finish();
    if (!written) {
        return Fail(options.outputFolder, "cannot write the scene files (disk full?)");
    }
    if (!output.Commit(&reason)) {
        return Fail(options.outputFolder, reason);
    }
    for (const std::string& name : AddViewerFiles(options.outputFolder, FindViewerDataFolder())) {
        std::fprintf(stderr,
                     "veltra-import: %s: no %s to copy from the viewer's installed scene folder; "
                     "the viewer falls back to its defaults there\n",
                     options.outputFolder.c_str(), name.c_str());
    }
    PrintSummary(stdout, options, source, layout, scale, report);
    return 0;
}

} // namespace

int RunImport(const ImportOptions& options) {
    SilenceGdal();
    GDALSetCacheMax64(kGdalCacheBytes);
    std::string reason;
    std::error_code error;
    bool folderThere = std::filesystem::exists(options.outputFolder, error);
    if (folderThere && !IsWritableFolder(options.outputFolder, &reason)) {
        return Fail(options.outputFolder, reason);
    }
    ElevationSource source;
    if (!source.Open(options, &reason)) {
        return Fail(options.input, reason);
    }
    MapLayout layout;
    if (!PlanMapLayout(source.width, source.height, source.sampleWidth, source.sampleHeight,
                       options.patches, options.step, &layout, &reason) ||
        !CheckVerticalFactor(options, layout.groundSample, &reason)) {
        return Fail(options.input, reason);
    }
    WarnWhenEnlarging(options, source, layout);
    if (!FitsInMemory(layout, TextureSizeFor(options, source), SampleBytes(options), &reason)) {
        return Fail(options.input, reason);
    }
    if (!MakeOutputFolder(options.outputFolder, &reason) ||
        !IsWritableFolder(options.outputFolder, &reason)) {
        return Fail(options.outputFolder, reason);
    }
    int result = 1;
    try {
        result = Import(options, source, layout);
    } catch (const std::bad_alloc&) {
        result = Fail(options.input, "is too large to resample within memory");
    }
    if (result != 0 && !folderThere) {
        // The folder made for this import goes again; it holds nothing when the import failed.
        std::filesystem::remove(options.outputFolder, error);
    }
    return result;
}
