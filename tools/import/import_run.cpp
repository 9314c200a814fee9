#include "tools/import/import_run.h"

#include "tools/image.h"
#include "tools/import/atomic_output.h"
#include "tools/import/draped_texture.h"
#include "tools/import/elevation_colouring.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/elevation_source.h"
#include "tools/import/import_progress.h"
#include "tools/import/import_summary.h"
#include "tools/import/map_layout.h"
#include "tools/import/vertical_scale.h"
#include "tools/import/void_filling.h"
#include "tools/tga_writer.h"

#include <gdal.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr int kDefaultTextureSize = 2048;
// GDAL's block cache: the source is read once, strip by strip, so a small cache is enough and
// keeps the memory bounded by the outputs rather than the input.
constexpr GIntBig kGdalCacheBytes = GIntBig{16} << 20;

int Fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "veltra-import: %s: %s\n", subject.c_str(), reason.c_str());
    return 1;
}

int TextureSizeFor(const ImportOptions& options, const MapLayout& layout) {
    if (options.textureSize > 0) {
        return options.textureSize;
    }
    int extent = std::max(layout.ExtentX(), layout.ExtentZ());
    int size = 2;
    while (size < extent && size < kDefaultTextureSize) {
        size *= 2;
    }
    return size;
}

// The whole map: the resampled model in its corner, every sample beyond it a copy of the
// nearest edge sample.
std::vector<std::uint8_t> AssembleMap(const std::vector<std::uint8_t>& dem,
                                      const MapLayout& layout) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(layout.mapWidth) * layout.mapHeight);
    for (int z = 0; z < layout.mapHeight; ++z) {
        const std::uint8_t* demRow =
            &dem[static_cast<std::size_t>(std::min(z, layout.demHeight - 1)) * layout.demWidth];
        std::uint8_t* mapRow = &map[static_cast<std::size_t>(z) * layout.mapWidth];
        std::copy(demRow, demRow + layout.demWidth, mapRow);
        std::fill(mapRow + layout.demWidth, mapRow + layout.mapWidth, demRow[layout.demWidth - 1]);
    }
    return map;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string SceneLine(const ImportOptions& options, const MapLayout& layout) {
    return options.name + ".raw " + std::to_string(layout.mapWidth) + " " +
           std::to_string(layout.mapHeight) + " " + std::to_string(layout.step) + " " +
           options.name + ".tga\n";
}

// Everything after the layout: allocations here grow with the requested size.
int Import(const ImportOptions& options, const ElevationSource& source, const MapLayout& layout) {
    ImportProgress progress;
    ImportReport report;
    report.textureSize = TextureSizeFor(options, layout);
    std::string reason;
    HeightField grid(layout.demWidth, layout.demHeight);
    if (!ResampleElevation(source, &grid, &report.statistics, &progress, &reason)) {
        progress.Finish();
        return Fail(options.input, reason);
    }
    if (report.statistics.validSamples == 0) {
        progress.Finish();
        return Fail(options.input, "holds only nodata (no valid height)");
    }
    progress.Report("filling voids", 0.0);
    report.filledSamples = FillVoids(&grid);
    VerticalScale scale =
        ChooseVerticalScale(options, grid, layout.groundSample, source.georeferenced,
                            std::max(layout.ExtentX(), layout.ExtentZ()));
    if (!CheckVerticalScale(scale, report.statistics.highest - report.statistics.lowest, &reason)) {
        progress.Finish();
        return Fail(options.input, reason);
    }
    std::vector<std::uint8_t> dem;
    report.clippedSamples = QuantiseHeights(grid, scale, &dem);
    progress.Report("colouring", 0.0);
    Image texture(report.textureSize, report.textureSize, 3);
    if (!options.textureImage.empty()) {
        if (!DrapeTexture(options.textureImage, source, layout, report.textureSize, &texture,
                          &reason)) {
            progress.Finish();
            return Fail(options.textureImage, reason);
        }
    } else {
        texture = ColourElevation(grid, layout, scale, source.georeferenced, report.textureSize);
    }
    progress.Report("writing", 0.0);
    AtomicOutput output(options.outputFolder);
    std::string rawPath = output.Stage(options.name + ".raw");
    std::string texturePath = output.Stage(options.name + ".tga");
    std::string scenePath = output.Stage(options.name + ".scene");
    std::string line = SceneLine(options, layout);
    bool written = WriteBytes(rawPath, AssembleMap(dem, layout)) &&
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
    PrintSummary(stdout, options, source, layout, scale, report);
    return 0;
}

} // namespace

int RunImport(const ImportOptions& options) {
    SilenceGdal();
    GDALSetCacheMax64(kGdalCacheBytes);
    std::string reason;
    if (!IsWritableFolder(options.outputFolder, &reason)) {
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
    try {
        return Import(options, source, layout);
    } catch (const std::bad_alloc&) {
        return Fail(options.input, "is too large to resample within memory");
    }
}
