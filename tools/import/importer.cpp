#include "tools/import/importer.h"

#include "app/scene_file.h"
#include "media/escaped_text.h"
#include "platform/available_memory.h"
#include "platform/cores.h"
#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"
#include "tools/file_output.h"
#include "tools/image.h"
#include "tools/import/atomic_output.h"
#include "tools/import/draped_texture.h"
#include "tools/import/elevation_colouring.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/elevation_source.h"
#include "tools/import/gdal_errors.h"
#include "tools/import/map_layout.h"
#include "tools/import/scene_folder.h"
#include "tools/import/scene_frame.h"
#include "tools/import/start_view_framing.h"
#include "tools/import/tiled_scene.h"
#include "tools/import/vertical_scale.h"
#include "tools/import/void_filling.h"
#include "tools/tga_writer.h"

#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

namespace {

// The default texture follows the input's resolution up to this side.
constexpr int kMaxDefaultTextureSize = 8192;
// The default texture has at least this side: more texels than the framed start view's pixels
// take of the map, however few samples the input has.
constexpr int kLeastDefaultTextureSize = 1024;
// An output more than this many times the input's resolution along a side only interpolates.
constexpr int kEnlargingWarning = 4;
// Above this many patches the scene starts with the lod renderer. Measured with the frame
// benchmark on the current lod renderer at 1 px, the whole map in view (where an imported
// scene starts): the lod frame is 0.68 of the designed one at 961 patches (both within a few
// milliseconds of the frame's fixed cost), 0.63 at 3969, 0.39 at 16129 and 0.20 at 65025;
// "The renderer of an imported scene" in docs/performance.md has the table.
constexpr long long kLodAbovePatches = 1024;

// What the viewer holds for each patch: nine vertices, their texture coordinates, and the
// octree's lists.
constexpr double kViewerBytesPerPatch = 9 * 12 + 9 * 8 + 40;
// GDAL's block cache: the source is read once, block by block, so a small cache is enough and
// keeps the memory bounded by the outputs rather than the input.
constexpr GIntBig kGdalCacheBytes = GIntBig{16} << 20;

ImportResult Refused(const std::string& subject, const std::string& reason) {
    ImportResult result;
    result.refusal = ImportRefusal{subject, reason};
    return result;
}

// The output folder's refusal; for a folder that may not be written to (a read-only folder, the
// working folder by default), with the ways round it. --view writes into the cache folder, for
// which neither is one.
ImportRefusal OutputFolderRefusal(const ImportOptions& options, const std::string& reason) {
    if (options.view || reason != kUnwritableFolder) {
        return ImportRefusal{options.outputFolder, reason};
    }
    return ImportRefusal{options.outputFolder,
                         reason + "; write the scene into another folder with --output DIR, or "
                                  "view the model at once with --view, which writes into the "
                                  "cache folder"};
}

HeightMeaning ColouringFor(const ElevationSource& source) {
    HeightMeaning meaning;
    meaning.metres = source.heightsInMetres;
    meaning.groundKnown = source.groundKnown;
    meaning.latitude = source.centreLatitude;
    return meaning;
}

// The given size, or the smallest power of two at least the longer side of the input's part
// the map covers and at least kLeastDefaultTextureSize, so that a small model's coloured edges
// (coasts, the tint's bands, computed from heights interpolated at each texel) are smooth at
// the framed start view.
int TextureSizeFor(const ImportOptions& options, const SourceWindow& window) {
    if (options.textureSize > 0) {
        return options.textureSize;
    }
    int side = std::max({window.width, window.height, kLeastDefaultTextureSize});
    int size = 2;
    while (size < side && size < kMaxDefaultTextureSize) {
        size *= 2;
    }
    return size;
}

// The warning for a map more than kEnlargingWarning times the resolution of the input's part
// it covers along a side; empty for one within that.
std::string EnlargingWarning(const ImportOptions& options, const SourceWindow& window,
                             const MapLayout& layout) {
    // In 64 bits: four times a side of two billion samples is beyond an int.
    if (layout.demWidth <= std::int64_t{kEnlargingWarning} * window.width &&
        layout.demHeight <= std::int64_t{kEnlargingWarning} * window.height) {
        return "";
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  ": the map is %d x %d samples, more than %d times the input's %d x %d along a "
                  "side; the extra samples only interpolate (fewer --patches keep it smaller)",
                  layout.demWidth, layout.demHeight, kEnlargingWarning, window.width,
                  window.height);
    return "warning: " + EscapedText(options.input) + text;
}

// What resampling holds for each input sample along a side, whatever the map: its weights
// along the axis (a list and three entries) and, across the columns, a row of samples read as
// doubles.
constexpr double kResamplingBytesPerInputSample = 80;

// What resampling holds for the input's sides, in bytes.
double InputSideMemory(const ElevationSource& source) {
    return (static_cast<double>(source.width) + source.height) * kResamplingBytesPerInputSample;
}

// The most memory the import or the viewer showing its scene will hold, in bytes.
double MemoryNeeded(const MapLayout& layout, const ElevationSource& source, int textureSize,
                    int sampleBytes) {
    double demSamples = static_cast<double>(layout.demWidth) * layout.demHeight;
    double mapSamples = static_cast<double>(layout.mapWidth) * layout.mapHeight;
    double texels = static_cast<double>(textureSize) * textureSize;
    double patches = static_cast<double>(layout.patchesAcross) * layout.patchesDown;
    // The heights as floats and as samples of up to two bytes; the map is written row by row.
    double import = demSamples * (sizeof(float) + sizeof(std::uint16_t)) + texels * 3 * 2 +
                    InputSideMemory(source);
    double viewer = patches * kViewerBytesPerPatch + mapSamples * sampleBytes + texels * 4;
    return std::max(import, viewer);
}

// Why an input too long along a side cannot be read, whatever the scene made of it.
std::string TooManyToResample(const ElevationSource& source) {
    return "its " + std::to_string(source.width) + " x " + std::to_string(source.height) +
           " samples are too many to resample";
}

double MachineMemory() {
    std::uint64_t bytes = PlatformMachineMemory();
    return bytes == UINT64_MAX ? HUGE_VAL : static_cast<double>(bytes);
}

// False with the reason when the import would need more than half the machine's memory.
bool FitsInMemory(const MapLayout& layout, const ElevationSource& source, int textureSize,
                  int sampleBytes, std::string* reason) {
    double needed = MemoryNeeded(layout, source, textureSize, sampleBytes);
    double machine = MachineMemory();
    if (needed <= machine / 2.0) {
        return true;
    }
    // An input too long along a side needs the memory whatever the map.
    std::string remedy = InputSideMemory(source) > machine / 2.0
                             ? TooManyToResample(source)
                             : "fewer --patches or a larger --step make it smaller";
    constexpr double kMiB = 1024.0 * 1024.0;
    *reason = "would need about " + std::to_string(std::lround(needed / kMiB)) + " MiB (" +
              std::to_string(layout.patchesAcross) + " x " + std::to_string(layout.patchesDown) +
              " patches), more than half of this machine's " +
              std::to_string(std::lround(machine / kMiB)) + " MiB; " + remedy;
    return false;
}

std::string HeightmapName(const ImportOptions& options) {
    return options.name + HeightmapFileEnding(SampleBytes(options));
}

// The highest sample of the map that holds a height.
std::uint16_t HighestHeightSample(const std::vector<std::uint16_t>& dem, bool marksNodata) {
    std::uint16_t highest = 0;
    for (std::uint16_t sample : dem) {
        if (!(marksNodata && sample == kNodataSample)) {
            highest = std::max(highest, sample);
        }
    }
    return highest;
}

// The scene file: the five items and the settings of an imported scene, for a large map the
// lod renderer, the real-world frame of the map's part of the source (`window`) and, when the
// heightmap marks nodata, its look.
SceneDescription SceneFor(const ImportOptions& options, const ElevationSource& source,
                          const SourceWindow& window, const MapLayout& layout,
                          const VerticalScale& scale, const std::vector<std::uint16_t>& dem,
                          bool marksNodata) {
    SceneDescription scene{HeightmapName(options), layout.mapWidth,
                           layout.mapHeight,       layout.step,
                           options.name + ".tga",  {}};
    double perUnit = SampleBytes(options) == 2 ? kWordSamplesPerUnit : 1.0;
    double highest = HighestHeightSample(dem, marksNodata) / perUnit;
    long long patches = static_cast<long long>(layout.patchesAcross) * layout.patchesDown;
    scene.settings = ImportedSceneSettings(
        layout.ExtentX(), layout.ExtentZ(), highest,
        patches > kLodAbovePatches ? TerrainRenderer::Lod : TerrainRenderer::Designed, marksNodata);
    AddSceneFrame(source, window, layout, scale, &scene.settings);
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

// The band's values as the elevations --height-range says they stand for; voids stay voids.
void MapHeightRange(const ElevationSource& source, const ImportOptions& options, HeightField* grid,
                    SourceStatistics* statistics) {
    for (float& height : grid->heights) {
        height = static_cast<float>(source.HeightOf(height, options));
    }
    statistics->lowest = source.HeightOf(statistics->lowest, options);
    statistics->highest = source.HeightOf(statistics->highest, options);
}

// The summary's account of the input and its layout, before any work.
ImportSummary SummaryOf(const ImportOptions& options, const ElevationSource& source,
                        const SourceWindow& window, const MapLayout& layout) {
    ImportSummary summary;
    summary.input = options.input;
    summary.inputWidth = source.width;
    summary.inputHeight = source.height;
    summary.typeName = source.typeName;
    summary.driver =
        options.raw ? "raw" : GDALGetDriverShortName(GDALGetDatasetDriver(source.dataset));
    summary.geographic = source.geographic;
    summary.georeferenced = source.georeferenced;
    summary.spacingGiven = !source.georeferenced && source.groundKnown;
    summary.heightRange = options.heightRange;
    summary.sampleWidth = source.sampleWidth;
    summary.sampleHeight = source.sampleHeight;
    summary.vertical = options.vertical;
    summary.window = window;
    summary.layout = layout;
    summary.textureSize = TextureSizeFor(options, window);
    return summary;
}

// Lays the map out over `window` of the source: the layout, the summary and the warning of a
// map that only interpolates. False with the reason when the layout cannot be had.
bool LayOut(const ImportOptions& options, const ElevationSource& source, const SourceWindow& window,
            ImportResult* result, std::string* reason) {
    MapLayout layout;
    if (!PlanMapLayout(window.width, window.height, source.sampleWidth, source.sampleHeight,
                       options.patches, options.step, &layout, reason) ||
        !CheckVerticalFactor(options, layout.groundSample, reason)) {
        return false;
    }
    result->summary = SummaryOf(options, source, window, layout);
    std::string enlarging = EnlargingWarning(options, window, layout);
    if (!enlarging.empty()) {
        result->warnings.push_back(enlarging);
    }
    return true;
}

// Lays the map out again over the smallest window of the source that holds its valid samples,
// so that the map, its framing and its vertical scale follow the real data rather than the
// nodata around it. Keeps what the reading found. With --patches the window's other side may
// take more patches than the whole input's did: its memory is checked again.
bool CropToValidData(const ImportOptions& options, const ElevationSource& source,
                     ImportResult* result, std::string* reason) {
    SourceStatistics statistics = result->summary.statistics;
    // The warning of the whole input's layout gives way to the cropped one's.
    std::string enlarging =
        EnlargingWarning(options, result->summary.window, result->summary.layout);
    auto stale = std::find(result->warnings.begin(), result->warnings.end(), enlarging);
    if (!enlarging.empty() && stale != result->warnings.end()) {
        result->warnings.erase(stale);
    }
    if (!LayOut(options, source, statistics.valid, result, reason) ||
        !FitsInMemory(result->summary.layout, source, result->summary.textureSize,
                      SampleBytes(options), reason)) {
        return false;
    }
    result->summary.statistics = statistics;
    return true;
}

// Everything after the layout: allocations here grow with the requested size. Fills in the
// summary and the files; false with the refusal when the import cannot go on.
bool MakeScene(const ImportOptions& options, const ElevationSource& source,
               const ImportProgress& progress, ImportResult* result) {
    const MapLayout& layout = result->summary.layout;
    ImportSummary& summary = result->summary;
    std::optional<ThreadTeam> helpers;
    {
        // The helpers never take an ending signal: it reaches the thread that writes the files.
        HeldEndingSignals held;
        helpers.emplace(options.threads > 0 ? options.threads : PlatformCountAvailableCores());
    }
    ThreadTeam& team = *helpers;
    std::string reason;
    HeightField grid(layout.demWidth, layout.demHeight);
    if (!ResampleElevation(source, summary.window, &grid, &summary.statistics, &progress, &team,
                           &reason)) {
        result->refusal = ImportRefusal{options.input, reason};
        return false;
    }
    if (summary.statistics.validSamples == 0) {
        result->refusal = ImportRefusal{options.input, "holds only nodata (no valid height)"};
        return false;
    }
    if (!(summary.statistics.valid == summary.window)) {
        if (!CropToValidData(options, source, result, &reason)) {
            result->refusal = ImportRefusal{options.input, reason};
            return false;
        }
        grid = HeightField(layout.demWidth, layout.demHeight);
        if (!ResampleElevation(source, summary.window, &grid, &summary.statistics, &progress, &team,
                               &reason)) {
            result->refusal = ImportRefusal{options.input, reason};
            return false;
        }
    }
    if (options.heightRange) {
        MapHeightRange(source, options, &grid, &summary.statistics);
    }
    progress.Report("filling voids", 0.0);
    summary.voids = FillSurroundedVoids(&grid, &team);
    VerticalScale scale =
        ChooseVerticalScale(options, grid, layout.groundSample, source.groundKnown,
                            std::max(layout.ExtentX(), layout.ExtentZ()), &team);
    summary.exaggeration = scale.exaggeration;
    if (!CheckVerticalScale(scale, summary.statistics.highest - summary.statistics.lowest,
                            &reason)) {
        result->refusal = ImportRefusal{options.input, reason};
        return false;
    }
    std::vector<std::uint16_t> dem;
    summary.clippedSamples = QuantiseHeights(grid, scale, SampleBytes(options), &dem);
    progress.Report("colouring", 0.0);
    Image texture(summary.textureSize, summary.textureSize, 3);
    if (!options.textureImage.empty()) {
        if (!DrapeTexture(options.textureImage, source, summary.window, layout, summary.textureSize,
                          &texture, &team, &reason)) {
            result->refusal = ImportRefusal{options.textureImage, reason};
            return false;
        }
        GreyOverVoids(grid, layout, &texture, &team);
    } else {
        texture =
            ColourElevation(grid, layout, scale, ColouringFor(source), summary.textureSize, &team);
    }
    progress.Report("writing", 0.0);
    AtomicOutput output(options.outputFolder);
    StagedScene staged = StageSceneFiles(&output, result);
    bool marksNodata = summary.voids.left > 0 && SampleBytes(options) == 2;
    SceneDescription scene =
        SceneFor(options, source, summary.window, layout, scale, dem, marksNodata);
    summary.scene = scene.settings;
    std::string text = FormatSceneFile(scene);
    bool written = WriteHeightmap(staged.heightmap, dem, layout, SampleBytes(options)) &&
                   WriteTga(staged.texture.c_str(), texture) &&
                   WriteWholeFile(staged.scene, text.data(), text.size());
    if (!written) {
        result->refusal =
            ImportRefusal{options.outputFolder, "cannot write the scene files (disk full?)"};
        return false;
    }
    progress.Report("writing", 1.0);
    if (!output.Commit(&reason)) {
        result->refusal = ImportRefusal{options.outputFolder, reason};
        return false;
    }
    return true;
}

// The absolute path of `file` in `folder`.
std::string AbsolutePath(const std::string& folder, const std::string& file) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error) / file;
    return error ? folder + "/" + file : path.lexically_normal().string();
}

// The output folder made and the file names of the scene set; false with the refusal.
bool PrepareOutput(const ImportOptions& options, ImportResult* result) {
    std::string reason;
    if (!MakeOutputFolder(options.outputFolder, &reason) ||
        !IsWritableFolder(options.outputFolder, &reason)) {
        result->refusal = OutputFolderRefusal(options, reason);
        return false;
    }
    result->folder = options.outputFolder;
    result->heightmapFile = HeightmapName(options);
    result->textureFile = options.name + ".tga";
    result->sceneFile = options.name + ".scene";
    return true;
}

// The single map: laid out, the checks made before any work, the output folder made, then the
// scene. False with the refusal.
bool ImportSingleMap(const ImportOptions& options, const ElevationSource& source,
                     const ImportProgress& progress, ImportResult* result) {
    std::string reason;
    if (!LayOut(options, source, WholeSource(source.width, source.height), result, &reason)) {
        result->refusal = ImportRefusal{options.input, reason};
        return false;
    }
    if (!FitsInMemory(result->summary.layout, source, result->summary.textureSize,
                      SampleBytes(options), &reason)) {
        result->refusal = ImportRefusal{options.input, reason};
        return false;
    }
    return PrepareOutput(options, result) && MakeScene(options, source, progress, result);
}

// The tiled scene: the output folder made, then the scene (tools/import/tiled_scene.h).
bool ImportTiledScene(const ImportOptions& options, const ElevationSource& source,
                      const ImportProgress& progress, ImportResult* result) {
    if (InputSideMemory(source) > MachineMemory() / 2.0) {
        result->refusal = ImportRefusal{options.input, TooManyToResample(source)};
        return false;
    }
    MapLayout none;
    result->summary = SummaryOf(options, source, WholeSource(source.width, source.height), none);
    result->summary.textureSize = 0;
    return PrepareOutput(options, result) && MakeTiledScene(options, source, progress, result);
}

// Everything after the output folder's first check: the input opened, then the single map or
// the tiled scene.
ImportResult ImportInto(const ImportOptions& options, const ImportProgress& progress) {
    std::string reason;
    ElevationSource source;
    if (!source.Open(options, &reason)) {
        return Refused(options.input, reason);
    }
    ImportResult result;
    try {
        result.imported = WritesTiledScene(options, source)
                              ? ImportTiledScene(options, source, progress, &result)
                              : ImportSingleMap(options, source, progress, &result);
    } catch (const std::bad_alloc&) {
        result.refusal = ImportRefusal{options.input, "is too large to resample within memory"};
    }
    if (!result.imported) {
        return result;
    }
    result.scenePath = AbsolutePath(options.outputFolder, result.sceneFile);
    for (const std::string& name : AddViewerFiles(options.outputFolder, FindViewerDataFolder())) {
        result.warnings.push_back(EscapedText(options.outputFolder) + ": no " + name +
                                  " to copy from the viewer's installed scene folder; the "
                                  "viewer falls back to its defaults there");
    }
    return result;
}

} // namespace

ImportResult Import(const ImportOptions& options, ImportProgressFunction progress, void* context) {
    GdalErrorCapture quietGdal;
    GDALSetCacheMax64(kGdalCacheBytes);
    std::string reason;
    std::error_code error;
    bool folderThere = std::filesystem::exists(options.outputFolder, error);
    if (folderThere && !IsWritableFolder(options.outputFolder, &reason)) {
        ImportResult refused;
        refused.refusal = OutputFolderRefusal(options, reason);
        return refused;
    }
    ImportResult result = ImportInto(options, ImportProgress{progress, context});
    if (!result.imported && !folderThere) {
        // The folder made for this import goes again; it holds nothing when the import failed.
        std::filesystem::remove(options.outputFolder, error);
    }
    return result;
}
