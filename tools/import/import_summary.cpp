#include "tools/import/import_summary.h"

#include "terrain/heightmap_format.h"
#include "tools/import/scene_folder.h"

#include <gdal.h>

namespace {

const char* ModeName(VerticalMode mode) {
    switch (mode) {
    case VerticalMode::Auto:
        return "auto";
    case VerticalMode::Fit:
        return "fit";
    case VerticalMode::True:
        return "true";
    case VerticalMode::Factor:
        return "factor";
    }
    return "";
}

} // namespace

void PrintSummary(std::FILE* out, const ImportOptions& options, const ElevationSource& source,
                  const MapLayout& layout, const VerticalScale& scale, const ImportReport& report) {
    const char* driver = GDALGetDriverShortName(GDALGetDatasetDriver(source.dataset));
    std::fprintf(out, "Input: %s, %d x %d %s (%s%s)\n", options.input.c_str(), source.width,
                 source.height, source.typeName.c_str(), options.raw ? "raw" : driver,
                 source.geographic ? ", degrees" : "");
    if (source.georeferenced) {
        std::fprintf(out, "Ground sample: %.6g x %.6g m in the input, %.6g m in the scene\n",
                     source.sampleWidth, source.sampleHeight, layout.groundSample);
    } else {
        std::fprintf(out,
                     "Ground sample: not georeferenced, one height unit per input sample, %.6g "
                     "in the scene\n",
                     layout.groundSample);
    }
    std::fprintf(out, "Heights: %.6g to %.6g (input units)\n", report.statistics.lowest,
                 report.statistics.highest);
    std::fprintf(out, "Vertical exaggeration: %.6g (%s)\n", scale.exaggeration,
                 ModeName(options.vertical));
    if (report.clippedSamples > 0) {
        std::fprintf(out, "Clipped: %lld samples beyond 0 to 255\n", report.clippedSamples);
    }
    double samples = static_cast<double>(layout.demWidth) * layout.demHeight;
    std::fprintf(out, "Nodata filled: %.4g%% (%lld samples)\n",
                 100.0 * report.filledSamples / samples, report.filledSamples);
    std::fprintf(out, "Map: %d x %d samples, mesh %d x %d units, step %d\n", layout.mapWidth,
                 layout.mapHeight, layout.ExtentX(), layout.ExtentZ(), layout.step);
    std::fprintf(out, "Patches: %d x %d = %lld\n", layout.patchesAcross, layout.patchesDown,
                 static_cast<long long>(layout.patchesAcross) * layout.patchesDown);
    std::fprintf(out, "Texture: %d x %d\n", report.textureSize, report.textureSize);
    const SceneSettings& scene = report.scene;
    std::fprintf(out,
                 "Start view: from (%.6g, %.6g, %.6g) towards (%.6g, %.6g, %.6g), view depth "
                 "%d, renderer %s\n",
                 scene.startPosition[0], scene.startPosition[1], scene.startPosition[2],
                 scene.startTarget[0], scene.startTarget[1], scene.startTarget[2], scene.viewDepth,
                 RendererName(scene.renderer));
    std::fprintf(out, "Written: %s/%s%s, %s.tga, %s.scene\n", options.outputFolder.c_str(),
                 options.name.c_str(), HeightmapFileEnding(SampleBytes(options)),
                 options.name.c_str(), options.name.c_str());
    std::fprintf(out, "View it: %s\n",
                 ViewCommand(options.outputFolder, options.name + ".scene").c_str());
}
