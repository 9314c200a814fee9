#include "tools/import/tiled_scene.h"

#include "app/scene_file.h"
#include "media/escaped_text.h"
#include "platform/cores.h"
#include "platform/files.h"
#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"
#include "tools/file_output.h"
#include "tools/import/atomic_output.h"
#include "tools/import/cog_writer.h"
#include "tools/import/elevation_colouring.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/gdal_errors.h"
#include "tools/import/importer.h"
#include "tools/import/scene_frame.h"
#include "tools/import/start_view_framing.h"
#include "tools/import/void_filling.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// The vertical scale and the colours' span are chosen on the model shrunk to the size of the
// single map the importer once made by default: enough to judge relief and slopes, small
// whatever the input.
constexpr int kPreviewPatches = 511;
// The samples are worked out in strips of whole rows, one a task, each holding about this
// many bytes: the heights read, the samples and the colours.
constexpr long long kStripBytes = 8LL << 20;
constexpr long long kStripBytesPerSample = 8 + 2 + 3;
// The highest valid sample: kNodataSample is taken.
constexpr double kHighestValidSample = kNodataSample - 1.0;
// GDAL's block cache while the model is read, within the memory bound with the strips of every
// thread and the pyramids' rows of tiles.
constexpr GIntBig kReadingCacheBytes = GIntBig{64} << 20;
constexpr char kUnwrittenScene[] = "cannot write the scene files (disk full?)";

long long SingleMapMostSamples() {
#ifdef VELTRA_IMPORT_TEST_HOOKS
    if (const char* asked = std::getenv("VELTRA_TEST_SINGLE_MAP_MOST_SAMPLES")) {
        return std::atoll(asked);
    }
#endif
    return kSingleMapMostSamples;
}

// The tiled scene's grid: the input's own samples over `window`, the part of the input that
// holds its valid data, made square on the ground along its shorter ground side as a single
// map is (the longer side keeps its count).
struct TiledGrid {
    SourceWindow window;
    int width = 0;
    int height = 0;
    double groundSample = 1.0;
};

TiledGrid GridOf(const ElevationSource& source, const SourceWindow& window) {
    double groundX = window.width * source.sampleWidth;
    double groundZ = window.height * source.sampleHeight;
    TiledGrid grid{window, window.width, window.height, source.sampleWidth};
    if (groundX >= groundZ) {
        grid.height = std::max(1, static_cast<int>(std::lround(groundZ / source.sampleWidth)));
    } else {
        grid.groundSample = source.sampleHeight;
        grid.width = std::max(1, static_cast<int>(std::lround(groundX / source.sampleHeight)));
    }
    return grid;
}

// The model's heights over the grid's window as a VRT of doubles: the band itself, or
// resampled bilinearly where the ground samples are not square. Nodata keeps the model's value.
std::string HeightsDescription(const ElevationSource& source, const TiledGrid& grid) {
    char* escaped = CPLEscapeString(GDALGetDescription(source.dataset), -1, CPLES_XML);
    const SourceWindow& window = grid.window;
    bool resampled = grid.width != window.width || grid.height != window.height;
    char nodata[64] = "";
    if (source.hasNodata) {
        std::snprintf(nodata, sizeof nodata, "<NoDataValue>%.17g</NoDataValue>", source.nodata);
    }
    std::string text =
        "<VRTDataset rasterXSize=\"" + std::to_string(grid.width) + "\" rasterYSize=\"" +
        std::to_string(grid.height) + "\"><VRTRasterBand dataType=\"Float64\" band=\"1\">" +
        nodata + "<SimpleSource" + (resampled ? " resampling=\"bilinear\"" : "") +
        "><SourceFilename relativeToVRT=\"0\">" + escaped + "</SourceFilename><SourceBand>" +
        std::to_string(GDALGetBandNumber(source.band)) + "</SourceBand><SrcRect xOff=\"" +
        std::to_string(window.left) + "\" yOff=\"" + std::to_string(window.top) + "\" xSize=\"" +
        std::to_string(window.width) + "\" ySize=\"" + std::to_string(window.height) +
        "\"/><DstRect xOff=\"0\" yOff=\"0\" xSize=\"" + std::to_string(grid.width) + "\" ySize=\"" +
        std::to_string(grid.height) + "\"/></SimpleSource></VRTRasterBand></VRTDataset>";
    CPLFree(escaped);
    return text;
}

// Gives `dataset` the model's georeference, its origin the window's corner and its sample size
// that of the grid.
void Georeference(GDALDatasetH dataset, const ElevationSource& source, const TiledGrid& grid) {
    if (!source.georeferenced) {
        return;
    }
    const double* s = source.geoTransform;
    const SourceWindow& window = grid.window;
    double acrossX = static_cast<double>(window.width) / grid.width;
    double downZ = static_cast<double>(window.height) / grid.height;
    double g[6] = {s[0] + window.left * s[1] + window.top * s[2], s[1] * acrossX, s[2] * downZ,
                   s[3] + window.left * s[4] + window.top * s[5], s[4] * acrossX, s[5] * downZ};
    GDALSetGeoTransform(dataset, g);
    if (OGRSpatialReferenceH reference = GDALGetSpatialRef(source.dataset)) {
        GDALSetSpatialRef(dataset, reference);
    }
}

// Handles on the heights' VRT, one a thread at a time, so that the threads read the model at
// once through handles of their own.
struct HeightHandles {
    std::string description;
    std::mutex mutex;
    std::vector<GDALDatasetH> idle;

    GDALDatasetH Take() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                GDALDatasetH handle = idle.back();
                idle.pop_back();
                return handle;
            }
        }
        return GDALOpen(description.c_str(), GA_ReadOnly);
    }
    void Give(GDALDatasetH handle) {
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(handle);
    }
    ~HeightHandles() {
        for (GDALDatasetH handle : idle) {
            GDALClose(handle);
        }
    }
};

// The sample of a height: (height - base) x 256 world units per height unit, rounded and held
// within the valid samples; kNodataSample for nodata, NaN and infinite heights.
std::uint16_t SampleOf(double height, const VerticalScale& scale, bool hasNodata, double nodata) {
    if (!std::isfinite(height) || (hasNodata && height == nodata)) {
        return kNodataSample;
    }
    double sample = std::round(scale.WorldHeight(height) * kWordSamplesPerUnit);
    return static_cast<std::uint16_t>(std::clamp(sample, 0.0, kHighestValidSample));
}

// The input height of a sample, or NaN for nodata.
double HeightOfSample(std::uint16_t sample, const VerticalScale& scale) {
    if (sample == kNodataSample) {
        return NAN;
    }
    double world = static_cast<double>(sample) / kWordSamplesPerUnit;
    return scale.unitsPerHeight > 0.0 ? scale.base + world / scale.unitsPerHeight : scale.base;
}

// Colours `rows` rows of samples into `rgb`, each row `rgbRowBytes` after the one before:
// `window` holds their samples with the row above and the row below where the grid has them
// (`top`: whether it has the one above).
void ColourRows(const std::vector<std::uint16_t>& window, int width, int windowRows, int top,
                int rows, const VerticalScale& scale, const ElevationColouring& colouring,
                std::uint8_t* rgb, std::size_t rgbRowBytes) {
    auto at = [&](int x, int z) {
        x = std::clamp(x, 0, width - 1);
        z = std::clamp(z, 0, windowRows - 1);
        return HeightOfSample(window[static_cast<std::size_t>(z) * width + x], scale);
    };
    for (int z = 0; z < rows; ++z) {
        for (int x = 0; x < width; ++x) {
            int wz = z + top;
            double centre = at(x, wz);
            std::uint8_t* texel = rgb + z * rgbRowBytes + 3 * static_cast<std::size_t>(x);
            if (std::isnan(centre)) {
                std::copy(kNodataColour, kNodataColour + 3, texel);
                continue;
            }
            // Halfway to each neighbour; a nodata neighbour counts as level ground.
            auto half = [&](double neighbour) {
                return std::isnan(neighbour) ? centre : 0.5 * (centre + neighbour);
            };
            ColourGround(colouring, centre, half(at(x + 1, wz)), half(at(x - 1, wz)),
                         half(at(x, wz + 1)), half(at(x, wz - 1)), texel);
        }
    }
}

// Reads `window` of the heights' VRT through the handle `state`.
bool ReadHeights(void* state, const SourceWindow& window, double* into) {
    return GDALRasterIO(GDALGetRasterBand(static_cast<GDALDatasetH>(state), 1), GF_Read,
                        window.left, window.top, window.width, window.height, into, window.width,
                        window.height, GDT_Float64, 0, 0) == CE_None;
}

// Reads the model a row of tiles at a time, each row in strips on the team's threads through
// handles of their own, fills the strips' surrounded voids (unless `heights` is null: the
// heights file is the input and keeps its voids) and writes their samples into the finest rows
// of `heights` and their colours into those of `colours`, whose tiles are then compressed on
// the threads while the next row is read, counting the grid's voids filled and left into
// `voids`; false with the reason.
bool WritePyramids(const ElevationSource& source, const TiledGrid& grid, const VerticalScale& scale,
                   const ElevationColouring& colouring, CogPyramid* heights, CogPyramid* colours,
                   const ImportProgress& progress, ThreadTeam* team, VoidCounts* voids,
                   std::string* reason) {
    HeightHandles handles;
    handles.description = HeightsDescription(source, grid);
    std::vector<CogPyramid*> pyramids = {colours};
    if (heights != nullptr) {
        pyramids.push_back(heights);
    }
    // A strip a thread for each row of tiles, fewer rows where they would take more bytes.
    int rows = static_cast<int>(
        std::clamp<long long>(std::min<long long>(kStripBytes / (grid.width * kStripBytesPerSample),
                                                  (kTileSide + team->Size() - 1) / team->Size()),
                              1, kTileSide));
    std::mutex counting;
    bool unread = false;
    int tileRows = (grid.height + kTileSide - 1) / kTileSide;
    auto rowsOf = [&](int tileRow) {
        return std::min(kTileSide, grid.height - tileRow * kTileSide);
    };
    auto stripsOf = [&](int tileRow) {
        return static_cast<std::size_t>((rowsOf(tileRow) + rows - 1) / rows);
    };
    // Strip `strip` of the row of tiles `tileRow`, into the pyramids' rows being filled.
    auto passStrip = [&](int tileRow, std::size_t strip) {
        int first = tileRow * kTileSide;
        int z0 = first + static_cast<int>(strip) * rows;
        int height = std::min(rows, first + rowsOf(tileRow) - z0);
        int top = z0 > 0 ? 1 : 0;
        int windowRows = height + top + (z0 + height < grid.height ? 1 : 0);
        std::size_t count = static_cast<std::size_t>(grid.width) * windowRows;
        std::vector<double> read(count);
        GDALDatasetH handle = handles.Take();
        GridReader reader{grid.width,    grid.height, source.hasNodata,
                          source.nodata, handle,      ReadHeights};
        SourceWindow rowsRead{0, z0 - top, grid.width, windowRows};
        // A heights file taken as it is keeps its voids, and its colours show them.
        VoidCounts counts;
        bool done = handle != nullptr && ReadHeights(handle, rowsRead, read.data()) &&
                    (heights == nullptr ||
                     FillVoidsOfWindow(reader, rowsRead, SourceWindow{0, z0, grid.width, height},
                                       read.data(), &counts));
        if (handle != nullptr) {
            handles.Give(handle);
        }
        std::vector<std::uint16_t> window(count);
        for (std::size_t i = 0; i < count; ++i) {
            window[i] = SampleOf(read[i], scale, source.hasNodata, source.nodata);
        }
        ColourRows(window, grid.width, windowRows, top, height, scale, colouring,
                   colours->FinestRow(z0 - first), colours->RowBytes(0));
        const std::uint16_t* own = window.data() + static_cast<std::size_t>(top) * grid.width;
        for (int z = 0; heights != nullptr && z < height; ++z) {
            std::memcpy(heights->FinestRow(z0 - first + z),
                        own + static_cast<std::size_t>(z) * grid.width, 2u * grid.width);
        }
        long long nodata =
            std::count(own, own + static_cast<std::size_t>(grid.width) * height, kNodataSample);
        std::lock_guard<std::mutex> lock(counting);
        voids->filled += counts.filled;
        voids->left += nodata;
        unread = unread || !done;
    };
    // The first row alone; then each row's compression in one batch with the next row's pass.
    auto passFirst = [&](std::size_t strip) { passStrip(0, strip); };
    team->Run(stripsOf(0), passFirst);
    for (int tileRow = 0; tileRow < tileRows && !unread; ++tileRow) {
        int next = tileRow + 1;
        auto passNext = [&](std::size_t strip) { passStrip(next, strip); };
        CogAlongside alongside = AlongsideOf(next < tileRows ? stripsOf(next) : 0, passNext);
        if (!TakeFinestTileRow(pyramids, rowsOf(tileRow), team, alongside)) {
            *reason = kUnwrittenScene;
            return false;
        }
        progress.Report("colouring", static_cast<double>(tileRow + 1) / tileRows);
    }
    if (unread) {
        *reason = WithGdalError("cannot be read and coloured");
    }
    return !unread;
}

// The georeference tags of the grid as GDAL writes them, by way of a GeoTIFF of one sample at
// `scratch`; none for a model without a georeference.
bool GridGeoreference(const ElevationSource& source, const TiledGrid& grid,
                      const std::string& scratch, std::vector<TiffEntry>* tags,
                      std::string* reason) {
    if (!source.georeferenced) {
        return true;
    }
    ForgetGdalError();
    GDALDatasetH sample =
        GDALCreate(GDALGetDriverByName("GTiff"), scratch.c_str(), 1, 1, 1, GDT_Byte, nullptr);
    if (sample == nullptr) {
        *reason = WithGdalError(kUnwrittenScene);
        return false;
    }
    Georeference(sample, source, grid);
    GDALClose(sample);
    bool read = ReadGeoreferenceTags(scratch, tags);
    std::remove(scratch.c_str());
    if (!read) {
        *reason = kUnwrittenScene;
    }
    return read;
}

// A heights file in the scene's own profile, taken as it is.
bool IsInTheProfile(const ElevationSource& source, const TiledGrid& grid) {
    GDALDriverH driver = GDALGetDatasetDriver(source.dataset);
    const char* name = GDALGetDriverShortName(driver);
    int blockX = 0;
    int blockY = 0;
    GDALGetBlockSize(source.band, &blockX, &blockY);
    const char* compression = GDALGetMetadataItem(source.dataset, "COMPRESSION", "IMAGE_STRUCTURE");
    const char* predictor = GDALGetMetadataItem(source.band, "PREDICTOR", "IMAGE_STRUCTURE");
    const char* predictorOfFile =
        GDALGetMetadataItem(source.dataset, "PREDICTOR", "IMAGE_STRUCTURE");
    bool predicted = (predictor != nullptr && EQUAL(predictor, "2")) ||
                     (predictorOfFile != nullptr && EQUAL(predictorOfFile, "2"));
    int levels = PyramidLevels(source.width, source.height);
    return (EQUAL(name, "GTiff") || EQUAL(name, "COG")) &&
           GDALGetRasterCount(source.dataset) == 1 &&
           GDALGetRasterDataType(source.band) == GDT_UInt16 && blockX == kTileSide &&
           blockY == kTileSide && compression != nullptr && EQUAL(compression, "DEFLATE") &&
           predicted && GDALGetOverviewCount(source.band) == levels - 1 &&
           (!source.hasNodata || source.nodata == kNodataSample) && !source.rowsFromSouth &&
           !source.columnsFromEast && grid.window == WholeSource(source.width, source.height) &&
           grid.width == source.width && grid.height == source.height;
}

// The scene file of the tiled scene; `marksNodata` when nodata is left in its heights.
SceneDescription TiledSceneFor(const ImportResult& result, const TiledGrid& grid,
                               const ImportOptions& options, double highest, bool marksNodata) {
    SceneDescription scene{result.heightmapFile, grid.width,         grid.height,
                           options.step,         result.textureFile, {}};
    scene.settings = ImportedSceneSettings(grid.width - 1.0, grid.height - 1.0, highest,
                                           TerrainRenderer::Lod, marksNodata);
    return scene;
}

// Reads the preview of the model over `window` into `grid`, laid out as `preview`; false with
// the reason.
bool ReadPreview(const ImportOptions& options, const ElevationSource& source,
                 const SourceWindow& window, const ImportProgress& progress, ThreadTeam* team,
                 MapLayout* preview, HeightField* grid, SourceStatistics* statistics,
                 std::string* reason) {
    if (!PlanMapLayout(window.width, window.height, source.sampleWidth, source.sampleHeight,
                       kPreviewPatches, options.step, preview, reason)) {
        return false;
    }
    *grid = HeightField(preview->demWidth, preview->demHeight);
    return ResampleElevation(source, window, grid, statistics, &progress, team, reason);
}

// The summary's layout of the tiled grid: its samples, the whole of them the mesh.
MapLayout TiledLayout(const TiledGrid& grid, int step) {
    MapLayout layout;
    layout.step = step;
    layout.patchesAcross = std::max(1, (grid.width - 1) / step);
    layout.patchesDown = std::max(1, (grid.height - 1) / step);
    layout.demWidth = grid.width;
    layout.demHeight = grid.height;
    layout.mapWidth = grid.width;
    layout.mapHeight = grid.height;
    layout.groundSample = grid.groundSample;
    return layout;
}

} // namespace

StagedScene StageSceneFiles(AtomicOutput* output, ImportResult* result) {
    for (const std::string& line : output->TidyAfterKilledImports(
             {HeightmapFileEnding(1), HeightmapFileEnding(2), ".tga", ".tif", ".scene"})) {
        result->warnings.push_back(line);
    }
    return StagedScene{output->Stage(result->heightmapFile), output->Stage(result->textureFile),
                       output->Stage(result->sceneFile)};
}

bool WritesTiledScene(const ImportOptions& options, const ElevationSource& source) {
    if (options.kind != SceneKind::Auto) {
        return options.kind == SceneKind::Tiled;
    }
    return options.patches == 0 && options.textureImage.empty() &&
           static_cast<long long>(source.width) * source.height > SingleMapMostSamples();
}

bool MakeTiledScene(const ImportOptions& options, const ElevationSource& source,
                    const ImportProgress& progress, ImportResult* result) {
    ImportSummary& summary = result->summary;
    auto refuse = [&](const std::string& subject, const std::string& reason) {
        result->refusal = ImportRefusal{subject, reason};
        return false;
    };
    if (!options.textureImage.empty()) {
        return refuse(options.textureImage,
                      "--texture drapes an image over a single map; a tiled scene is coloured "
                      "from its heights (give --single or --patches N)");
    }
    if (source.rowsFromSouth || source.columnsFromEast) {
        return refuse(options.input, "is stored with its rows from the south or its columns "
                                     "from the east, which a tiled scene does not take: give "
                                     "--single or --patches N for a single map");
    }
    std::string reason;
    std::optional<ThreadTeam> helpers;
    {
        // The helpers never take an ending signal: it reaches the thread that writes the files.
        HeldEndingSignals held;
        helpers.emplace(options.threads > 0 ? options.threads : PlatformCountAvailableCores());
    }
    ThreadTeam& team = *helpers;
    MapLayout preview;
    HeightField grid(0, 0);
    if (!ReadPreview(options, source, summary.window, progress, &team, &preview, &grid,
                     &summary.statistics, &reason)) {
        return refuse(options.input, reason);
    }
    if (summary.statistics.validSamples == 0) {
        return refuse(options.input, "holds only nodata (no valid height)");
    }
    // As a single map does, the scene covers the smallest window that holds the valid data:
    // the preview pass found it, and the full pass reads that window alone.
    if (!(summary.statistics.valid == summary.window)) {
        summary.window = summary.statistics.valid;
        if (!ReadPreview(options, source, summary.window, progress, &team, &preview, &grid,
                         &summary.statistics, &reason)) {
            return refuse(options.input, reason);
        }
    }
    // The preview's surrounded voids filled for the choice of the vertical scale; the pass fills
    // the tiled heights' own.
    progress.Report("filling voids", 0.0);
    FillSurroundedVoids(&grid, &team);
    TiledGrid tiled = GridOf(source, summary.window);
    bool asItIs = IsInTheProfile(source, tiled);
    double relief = summary.statistics.highest - summary.statistics.lowest;
    VerticalScale scale{0.0, 1.0 / kWordSamplesPerUnit, 1.0};
    if (!asItIs) {
        VerticalScale previewScale =
            ChooseVerticalScale(options, grid, preview.groundSample, source.georeferenced,
                                std::max(preview.ExtentX(), preview.ExtentZ()), &team);
        scale = ScaleOnAFinerGrid(options, previewScale, preview.groundSample, tiled.groundSample,
                                  std::max(tiled.width, tiled.height) - 1.0, relief,
                                  source.georeferenced);
    }
    scale.exaggeration = scale.unitsPerHeight * tiled.groundSample;
    if (!CheckVerticalScale(scale, relief, &reason)) {
        return refuse(options.input, reason);
    }
    summary.exaggeration = scale.exaggeration;
    summary.layout = TiledLayout(tiled, options.step);
    summary.tiled = true;
    result->heightmapFile = options.name + ".tif";
    result->textureFile = options.name + "-colours.tif";

    GDALSetCacheMax64(kReadingCacheBytes);
    AtomicOutput output(options.outputFolder);
    StagedScene staged = StageSceneFiles(&output, result);
    const std::string& heightsPath = staged.heightmap;
    const std::string& coloursPath = staged.texture;
    const std::string& scenePath = staged.scene;
    bool linked =
        asItIs && PlatformLinkFile(GDALGetDescription(source.dataset), heightsPath.c_str());
    ElevationColouring colouring = MakeElevationColouring(
        summary.statistics.lowest, summary.statistics.highest,
        HeightMeaning{source.heightsInMetres, source.georeferenced, source.centreLatitude}, scale,
        tiled.groundSample);
    std::vector<TiffEntry> georeference;
    if (!GridGeoreference(source, tiled, output.StageScratch(options.name + "-georeference.tif"),
                          &georeference, &reason)) {
        return refuse(options.outputFolder, reason);
    }
    // The scratch files of each level's compressed tiles, NAME-heights-tiles-K.tif and
    // NAME-colours-tiles-K.tif.
    auto scratchPaths = [&](const char* pyramid) {
        std::vector<std::string> paths;
        for (int level = 0; level < PyramidLevels(tiled.width, tiled.height); ++level) {
            paths.push_back(output.StageScratch(options.name + "-" + pyramid + "-tiles-" +
                                                std::to_string(level) + ".tif"));
        }
        return paths;
    };
    CogPyramid heights;
    CogPyramid colours;
    if ((!linked && !StartCogPyramid(CogContent::Heights, tiled.width, tiled.height,
                                     scratchPaths("heights"), &heights)) ||
        !StartCogPyramid(CogContent::Colours, tiled.width, tiled.height, scratchPaths("colours"),
                         &colours)) {
        return refuse(options.outputFolder, kUnwrittenScene);
    }
    summary.voids = VoidCounts{};
    if (!WritePyramids(source, tiled, scale, colouring, linked ? nullptr : &heights, &colours,
                       progress, &team, &summary.voids, &reason)) {
        return refuse(reason == kUnwrittenScene ? options.outputFolder : options.input, reason);
    }
    progress.Report("writing", 0.0);
    if ((!linked && !WriteCog(&heights, heightsPath, georeference)) ||
        !WriteCog(&colours, coloursPath, georeference)) {
        return refuse(options.outputFolder, kUnwrittenScene);
    }
    double highest =
        std::min(relief * scale.unitsPerHeight, kHighestValidSample / kWordSamplesPerUnit);
    SceneDescription scene =
        TiledSceneFor(*result, tiled, options, highest, summary.voids.left > 0);
    // The frame's metres of height only where the heights are the model's: not those of a
    // heights file taken as it is, nor values that --height-range maps.
    bool modelHeights = !asItIs && !options.heightRange;
    AddTiledSceneFrame(source, summary.window, tiled.width, tiled.height,
                       modelHeights ? scale : VerticalScale{}, &scene.settings);
    summary.scene = scene.settings;
    std::string text = FormatSceneFile(scene);
    if (!WriteWholeFile(scenePath, text.data(), text.size())) {
        return refuse(options.outputFolder, kUnwrittenScene);
    }
    progress.Report("writing", 1.0);
    if (!output.Commit(&reason)) {
        return refuse(options.outputFolder, reason);
    }
    return true;
}
