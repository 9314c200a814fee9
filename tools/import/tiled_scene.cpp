#include "tools/import/tiled_scene.h"

#include "app/scene_file.h"
#include "media/escaped_text.h"
#include "platform/cores.h"
#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"
#include "tools/file_output.h"
#include "tools/import/atomic_output.h"
#include "tools/import/elevation_colouring.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/gdal_errors.h"
#include "tools/import/importer.h"
#include "tools/import/start_view_framing.h"
#include "tools/import/void_filling.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The vertical scale and the colours' span are chosen on the model shrunk to the size of the
// single map the importer once made by default: enough to judge relief and slopes, small
// whatever the input.
constexpr int kPreviewPatches = 511;
// The colours are worked out in strips of a tile row and this many columns, one a task.
constexpr int kColourChunkColumns = 8 * kTileSide;
constexpr int kColourQuality = 90;
constexpr std::uint8_t kNodataGrey = 128;
// The highest valid sample: kNodataSample is taken.
constexpr double kHighestValidSample = kNodataSample - 1.0;
// GDAL's block cache while the pyramids are written: a tile row of the widest input a
// thread, within the memory bound.
constexpr GIntBig kPyramidCacheBytes = GIntBig{64} << 20;
// The name of the pixel function that turns the model's heights into samples (Quantise).
constexpr const char* kSampleFunction = "veltra-samples";

long long SingleMapMostSamples() {
#ifdef VELTRA_IMPORT_TEST_HOOKS
    if (const char* asked = std::getenv("VELTRA_TEST_SINGLE_MAP_MOST_SAMPLES")) {
        return std::atoll(asked);
    }
#endif
    return kSingleMapMostSamples;
}

// The samples of the heights file: (height - base) x perHeight, rounded and held within the
// valid samples; nodata, NaN and infinite heights are kNodataSample. A GDAL pixel function over
// the model's heights read as doubles, so that GDAL's own COG driver reads the model once,
// window by window, through it.
CPLErr Quantise(void** sources, int sourceCount, void* data, int width, int height,
                GDALDataType sourceType, GDALDataType bufferType, int pixelSpace, int lineSpace,
                CSLConstList arguments) {
    if (sourceCount != 1 || sourceType != GDT_Float64) {
        return CE_Failure;
    }
    double base = CPLAtof(CSLFetchNameValueDef(arguments, "base", "0"));
    double perHeight = CPLAtof(CSLFetchNameValueDef(arguments, "perHeight", "0"));
    const char* nodataText = CSLFetchNameValue(arguments, "nodata");
    double nodata = nodataText != nullptr ? CPLAtof(nodataText) : 0.0;
    const double* heights = static_cast<const double*>(sources[0]);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double h = heights[static_cast<std::size_t>(y) * width + x];
            bool valid = std::isfinite(h) && (nodataText == nullptr || h != nodata);
            row[x] = valid ? static_cast<std::uint16_t>(std::clamp(
                                 std::round((h - base) * perHeight), 0.0, kHighestValidSample))
                           : kNodataSample;
        }
        GDALCopyWords(row.data(), GDT_UInt16, 2, static_cast<GByte*>(data) + y * lineSpace,
                      bufferType, pixelSpace, width);
    }
    return CE_None;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The tiled scene's grid: the input's own samples, made square on the ground along its
// shorter ground side as a single map is (the longer side keeps its count).
struct TiledGrid {
    int width = 0;
    int height = 0;
    double groundSample = 1.0;
};

TiledGrid GridOf(const ElevationSource& source) {
    double groundX = source.width * source.sampleWidth;
    double groundZ = source.height * source.sampleHeight;
    TiledGrid grid{source.width, source.height, source.sampleWidth};
    if (groundX >= groundZ) {
        grid.height = std::max(1, static_cast<int>(std::lround(groundZ / source.sampleWidth)));
    } else {
        grid.groundSample = source.sampleHeight;
        grid.width = std::max(1, static_cast<int>(std::lround(groundX / source.sampleHeight)));
    }
    return grid;
}

// The samples of the heights file as a VRT over the model: the model's band resampled to the
// grid (bilinearly, only where the ground samples are not square) and quantised by Quantise.
std::string SamplesDescription(const ElevationSource& source, const TiledGrid& grid,
                               const VerticalScale& scale) {
    char* escaped = CPLEscapeString(GDALGetDescription(source.dataset), -1, CPLES_XML);
    bool resampled = grid.width != source.width || grid.height != source.height;
    std::string nodata =
        source.hasNodata ? " nodata=\"" + Number(source.nodata) + "\"" : std::string();
    std::string text =
        "<VRTDataset rasterXSize=\"" + std::to_string(grid.width) + "\" rasterYSize=\"" +
        std::to_string(grid.height) +
        "\"><VRTRasterBand dataType=\"UInt16\" band=\"1\" subClass=\"VRTDerivedRasterBand\">"
        "<NoDataValue>" +
        std::to_string(kNodataSample) + "</NoDataValue><PixelFunctionType>" + kSampleFunction +
        "</PixelFunctionType><PixelFunctionArguments base=\"" + Number(scale.base) +
        "\" perHeight=\"" + Number(scale.unitsPerHeight * kWordSamplesPerUnit) + "\"" + nodata +
        "/><SourceTransferType>Float64</SourceTransferType><SimpleSource" +
        (resampled ? " resampling=\"bilinear\"" : "") + "><SourceFilename relativeToVRT=\"0\">" +
        escaped + "</SourceFilename><SourceBand>" + std::to_string(GDALGetBandNumber(source.band)) +
        "</SourceBand><SrcRect xOff=\"0\" yOff=\"0\" xSize=\"" + std::to_string(source.width) +
        "\" ySize=\"" + std::to_string(source.height) +
        "\"/><DstRect xOff=\"0\" yOff=\"0\" xSize=\"" + std::to_string(grid.width) + "\" ySize=\"" +
        std::to_string(grid.height) + "\"/></SimpleSource></VRTRasterBand></VRTDataset>";
    CPLFree(escaped);
    return text;
}

// Opens the samples' VRT with the model's georeference, its sample size that of the grid.
GDALDatasetH OpenSamples(const std::string& description, const ElevationSource& source,
                         const TiledGrid& grid) {
    GDALDatasetH samples = GDALOpen(description.c_str(), GA_ReadOnly);
    if (samples == nullptr || !source.georeferenced) {
        return samples;
    }
    double g[6];
    std::copy(source.geoTransform, source.geoTransform + 6, g);
    g[1] *= static_cast<double>(source.width) / grid.width;
    g[2] *= static_cast<double>(source.height) / grid.height;
    g[4] *= static_cast<double>(source.width) / grid.width;
    g[5] *= static_cast<double>(source.height) / grid.height;
    GDALSetGeoTransform(samples, g);
    if (OGRSpatialReferenceH reference = GDALGetSpatialRef(source.dataset)) {
        GDALSetSpatialRef(samples, reference);
    }
    return samples;
}

int ProgressOf(double complete, const char*, void* context) {
    static_cast<const ImportProgress*>(context)->Report("writing", complete);
    return TRUE;
}

// Writes `from` as a COG at `path` in the profile, with `compression`'s options, telling
// `progress` how far the writing has come; false with GDAL's reason. GDAL builds the overviews
// in `path` and ".ovr.tmp" first, which the caller takes as a scratch file of the import.
bool WritePyramid(GDALDatasetH from, const std::string& path,
                  const std::vector<std::string>& compression, int threads,
                  const ImportProgress& progress, std::string* reason) {
    std::vector<std::string> words = {"BLOCKSIZE=" + std::to_string(kTileSide),
                                      "OVERVIEW_RESAMPLING=AVERAGE", "BIGTIFF=IF_SAFER",
                                      "NUM_THREADS=" + std::to_string(threads)};
    words.insert(words.end(), compression.begin(), compression.end());
    std::vector<const char*> creation;
    for (const std::string& word : words) {
        creation.push_back(word.c_str());
    }
    creation.push_back(nullptr);
    ForgetGdalError();
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("COG"), path.c_str(), from, FALSE,
                                          const_cast<char**>(creation.data()), ProgressOf,
                                          const_cast<ImportProgress*>(&progress));
    if (written == nullptr) {
        *reason = WithGdalError("cannot write " + EscapedText(path));
        return false;
    }
    GDALClose(written);
    return true;
}

// Handles on the samples' VRT, one a thread at a time, so that the threads read the model at
// once through handles of their own.
struct SampleHandles {
    std::string description;
    const ElevationSource* source;
    TiledGrid grid;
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
        return OpenSamples(description, *source, grid);
    }
    void Give(GDALDatasetH handle) {
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(handle);
    }
    ~SampleHandles() {
        for (GDALDatasetH handle : idle) {
            GDALClose(handle);
        }
    }
};

// The input height of a sample, or NaN for nodata.
double HeightOfSample(std::uint16_t sample, const VerticalScale& scale) {
    if (sample == kNodataSample) {
        return NAN;
    }
    double world = static_cast<double>(sample) / kWordSamplesPerUnit;
    return scale.unitsPerHeight > 0.0 ? scale.base + world / scale.unitsPerHeight : scale.base;
}

// Colours the samples of one chunk into `rgb`: `window` holds the chunk's heights with a
// border of one sample where the grid has one (`left`, `top`: whether it has on those sides).
void ColourChunk(const std::vector<double>& window, int windowWidth, int windowHeight, int left,
                 int top, int width, int height, const ElevationColouring& colouring,
                 std::uint8_t* rgb) {
    auto at = [&](int x, int z) {
        x = std::clamp(x, 0, windowWidth - 1);
        z = std::clamp(z, 0, windowHeight - 1);
        return window[static_cast<std::size_t>(z) * windowWidth + x];
    };
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            int wx = x + left;
            int wz = z + top;
            double centre = at(wx, wz);
            std::uint8_t* texel = rgb + 3 * (static_cast<std::size_t>(z) * width + x);
            if (std::isnan(centre)) {
                texel[0] = texel[1] = texel[2] = kNodataGrey;
                continue;
            }
            // Halfway to each neighbour; a nodata neighbour counts as level ground.
            auto half = [&](double neighbour) {
                return std::isnan(neighbour) ? centre : 0.5 * (centre + neighbour);
            };
            ColourGround(colouring, centre, half(at(wx + 1, wz)), half(at(wx - 1, wz)),
                         half(at(wx, wz + 1)), half(at(wx, wz - 1)), texel);
        }
    }
}

// Colours the whole grid into the scratch GeoTIFF at `path` on the team's threads, each chunk
// read through a handle of its own; false with the reason.
bool WriteColourScratch(SampleHandles* handles, const ElevationColouring& colouring,
                        const VerticalScale& scale, const std::string& path,
                        const ImportProgress& progress, ThreadTeam* team, std::string* reason) {
    const TiledGrid& grid = handles->grid;
    const char* creation[] = {"TILED=YES",        "BLOCKXSIZE=256", "BLOCKYSIZE=256",
                              "INTERLEAVE=PIXEL", "BIGTIFF=YES",    nullptr};
    ForgetGdalError();
    GDALDatasetH scratch = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), grid.width,
                                      grid.height, 3, GDT_Byte, const_cast<char**>(creation));
    if (scratch == nullptr) {
        *reason = WithGdalError("cannot write " + EscapedText(path));
        return false;
    }
    int strips = (grid.height + kTileSide - 1) / kTileSide;
    int chunks = (grid.width + kColourChunkColumns - 1) / kColourChunkColumns;
    std::mutex writing;
    bool failed = false;
    auto colourTask = [&](std::size_t task) {
        int x0 = static_cast<int>(task % chunks) * kColourChunkColumns;
        int z0 = static_cast<int>(task / chunks) * kTileSide;
        int width = std::min(kColourChunkColumns, grid.width - x0);
        int height = std::min(kTileSide, grid.height - z0);
        int left = x0 > 0 ? 1 : 0;
        int top = z0 > 0 ? 1 : 0;
        int windowWidth = width + left + (x0 + width < grid.width ? 1 : 0);
        int windowHeight = height + top + (z0 + height < grid.height ? 1 : 0);
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(windowWidth) * windowHeight);
        GDALDatasetH handle = handles->Take();
        bool read = handle != nullptr &&
                    GDALRasterIO(GDALGetRasterBand(handle, 1), GF_Read, x0 - left, z0 - top,
                                 windowWidth, windowHeight, samples.data(), windowWidth,
                                 windowHeight, GDT_UInt16, 0, 0) == CE_None;
        if (handle != nullptr) {
            handles->Give(handle);
        }
        std::vector<double> window(samples.size());
        std::transform(samples.begin(), samples.end(), window.begin(),
                       [&](std::uint16_t sample) { return HeightOfSample(sample, scale); });
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        ColourChunk(window, windowWidth, windowHeight, left, top, width, height, colouring,
                    rgb.data());
        std::lock_guard<std::mutex> lock(writing);
        failed = failed || !read ||
                 GDALDatasetRasterIO(scratch, GF_Write, x0, z0, width, height, rgb.data(), width,
                                     height, GDT_Byte, 3, nullptr, 3, 3 * width, 1) != CE_None;
    };
    // A strip of chunks a batch, so that the progress moves.
    for (int strip = 0; strip < strips && !failed; ++strip) {
        std::size_t first = static_cast<std::size_t>(strip) * chunks;
        auto stripTask = [&](std::size_t i) { colourTask(first + i); };
        team->Run(static_cast<std::size_t>(chunks), stripTask);
        progress.Report("colouring", static_cast<double>(strip + 1) / strips);
    }
    GDALClose(scratch);
    if (failed) {
        *reason = WithGdalError("cannot be coloured");
    }
    return !failed;
}

// The heights file to write from the samples' VRT, or the input taken as it is (`linked`).
struct HeightsWriting {
    SampleHandles* handles;
    std::string path;
    int threads;
    bool linked;
    bool written = false;
    std::string reason;

    void Write() {
        if (linked) {
            written = true;
            return;
        }
        GDALDatasetH samples = handles->Take();
        written =
            samples != nullptr && WritePyramid(samples, path, {"COMPRESS=DEFLATE", "PREDICTOR=YES"},
                                               threads, ImportProgress{}, &reason);
        if (samples != nullptr) {
            handles->Give(samples);
        }
    }
};

// Writes the heights on a thread of its own (one that takes no ending signal) while `work`
// runs on the calling thread, or after it where no thread can be had; returns what `work`
// returned once both are done.
template <typename Work> bool WriteHeightsBeside(HeightsWriting* heights, Work work) {
    std::thread writer;
    try {
        HeldEndingSignals held;
        writer = std::thread([heights] { heights->Write(); });
    } catch (const std::system_error&) {
    }
    bool done = work();
    if (writer.joinable()) {
        writer.join();
    } else {
        heights->Write();
    }
    return done;
}

// The scale of the full grid from the one chosen on the preview: the same exaggeration, the
// world heights of a grid whose samples are finer; a scale that fits the relief keeps it.
VerticalScale FullGridScale(const ImportOptions& options, VerticalScale preview,
                            double previewSample, double gridSample) {
    if (options.vertical != VerticalMode::Fit) {
        preview.unitsPerHeight *= previewSample / gridSample;
    }
    return preview;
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
           !source.columnsFromEast && grid.width == source.width && grid.height == source.height;
}

// The scene file of the tiled scene.
SceneDescription TiledSceneFor(const ImportResult& result, const TiledGrid& grid,
                               const ImportOptions& options, double highest) {
    SceneDescription scene{result.heightmapFile, grid.width,         grid.height,
                           options.step,         result.textureFile, {}};
    scene.settings =
        ImportedSceneSettings(grid.width - 1.0, grid.height - 1.0, highest, TerrainRenderer::Lod);
    return scene;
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

int PyramidLevels(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > kTileSide; side = (side + 1) / 2) {
        ++levels;
    }
    return levels;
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
    MapLayout preview;
    if (!PlanMapLayout(source.width, source.height, source.sampleWidth, source.sampleHeight,
                       kPreviewPatches, options.step, &preview, &reason)) {
        return refuse(options.input, reason);
    }
    std::optional<ThreadTeam> helpers;
    {
        // The helpers never take an ending signal: it reaches the thread that writes the files.
        HeldEndingSignals held;
        helpers.emplace(options.threads > 0 ? options.threads : PlatformCountAvailableCores());
    }
    ThreadTeam& team = *helpers;
    HeightField grid(preview.demWidth, preview.demHeight);
    if (!ResampleElevation(source, &grid, &summary.statistics, &progress, &team, &reason)) {
        return refuse(options.input, reason);
    }
    if (summary.statistics.validSamples == 0) {
        return refuse(options.input, "holds only nodata (no valid height)");
    }
    progress.Report("filling voids", 0.0);
    FillVoids(&grid, &team);
    TiledGrid tiled = GridOf(source);
    bool asItIs = IsInTheProfile(source, tiled);
    VerticalScale scale{0.0, 1.0 / kWordSamplesPerUnit, 1.0};
    if (!asItIs) {
        VerticalScale previewScale =
            ChooseVerticalScale(options, grid, preview.groundSample, source.georeferenced,
                                std::max(preview.ExtentX(), preview.ExtentZ()), &team);
        scale = FullGridScale(options, previewScale, preview.groundSample, tiled.groundSample);
    }
    scale.exaggeration = scale.unitsPerHeight * tiled.groundSample;
    double relief = summary.statistics.highest - summary.statistics.lowest;
    if (!CheckVerticalScale(scale, relief, &reason)) {
        return refuse(options.input, reason);
    }
    summary.exaggeration = scale.exaggeration;
    summary.layout = TiledLayout(tiled, options.step);
    summary.tiled = true;
    result->heightmapFile = options.name + ".tif";
    result->textureFile = options.name + "-colours.tif";

    GDALAddDerivedBandPixelFuncWithArgs(kSampleFunction, Quantise, nullptr);
    GDALSetCacheMax64(kPyramidCacheBytes);
    SampleHandles handles;
    handles.description = SamplesDescription(source, tiled, scale);
    handles.source = &source;
    handles.grid = tiled;
    AtomicOutput output(options.outputFolder);
    for (const std::string& line : output.TidyAfterKilledImports(
             {HeightmapFileEnding(1), HeightmapFileEnding(2), ".tga", ".tif", ".scene"})) {
        result->warnings.push_back(line);
    }
    std::string heightsPath = output.Stage(result->heightmapFile);
    std::string coloursPath = output.Stage(result->textureFile);
    std::string scenePath = output.Stage(result->sceneFile);
    std::string colourScratch = output.StageScratch(options.name + "-scratch.tif");
    ElevationColouring colouring = MakeElevationColouring(
        summary.statistics.lowest, summary.statistics.highest,
        HeightMeaning{source.heightsInMetres, source.georeferenced, source.centreLatitude}, scale,
        tiled.groundSample);
    // The heights are written on a thread of their own while the team colours: GDAL's COG
    // driver reads the model on one thread, the colouring on all of them.
    output.Scratch(heightsPath + ".ovr.tmp");
    output.Scratch(coloursPath + ".ovr.tmp");
    bool linked = asItIs && link(GDALGetDescription(source.dataset), heightsPath.c_str()) == 0;
    HeightsWriting heights{&handles, heightsPath, team.Size(), linked, false, {}};
    if (!WriteHeightsBeside(&heights, [&] {
            return WriteColourScratch(&handles, colouring, scale, colourScratch, progress, &team,
                                      &reason);
        })) {
        return refuse(options.input, reason);
    }
    if (!heights.written) {
        return refuse(options.outputFolder, heights.reason);
    }
    progress.Report("writing", 0.0);
    GDALDatasetH colours = GDALOpen(colourScratch.c_str(), GA_ReadOnly);
    std::vector<std::string> colourCompression =
        GDALGetDriverByName("JPEG") != nullptr
            ? std::vector<std::string>{"COMPRESS=JPEG", "QUALITY=" + std::to_string(kColourQuality)}
            : std::vector<std::string>{"COMPRESS=DEFLATE"};
    bool coloursWritten =
        colours != nullptr &&
        WritePyramid(colours, coloursPath, colourCompression, team.Size(), progress, &reason);
    if (colours != nullptr) {
        GDALClose(colours);
    }
    if (!coloursWritten) {
        return refuse(options.outputFolder, reason);
    }
    double highest =
        std::min(relief * scale.unitsPerHeight, kHighestValidSample / kWordSamplesPerUnit);
    SceneDescription scene = TiledSceneFor(*result, tiled, options, highest);
    summary.scene = scene.settings;
    std::string text = FormatSceneFile(scene);
    if (!WriteWholeFile(scenePath, text.data(), text.size())) {
        return refuse(options.outputFolder, "cannot write the scene files (disk full?)");
    }
    progress.Report("writing", 1.0);
    if (!output.Commit(&reason)) {
        return refuse(options.outputFolder, reason);
    }
    return true;
}
