/*
 * Writes the report of a finished import as plain text to the stream it is given, one line to a
 * subject. PrintSummary takes an already filled ImportResult and prints in a fixed order: the
 * input, its heights and voids, then the map, then the scene's settings and files. The map's lines
 * come from one of two helpers, chosen by whether the scene is tiled. Almost every figure was
 * worked out during the import; little more than the patch product, the void percentages and the
 * level count is computed here.
 */
#include "tools/import/import_summary.h"

#include "media/escaped_text.h"
#include "tools/import/scene_folder.h"
#include "tools/import/tiled_scene.h"

namespace {

const char* ModeName(VerticalMode mode) {
    // Without a default case, a compiler that warns about unhandled enumerators can point at this
    // switch when a mode is added.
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

// The single map's size, patches and texture.
void PrintSingleMap(std::FILE* out, const ImportSummary& summary) {
    const MapLayout& layout = summary.layout;
    std::fprintf(out, "Map: %d x %d samples, mesh %d x %d units, step %d\n", layout.mapWidth,
                 layout.mapHeight, layout.ExtentX(), layout.ExtentZ(), layout.step);
    // One factor is widened first, so the product is formed in 64 bits: 65536 x 32768 patches is
    // 2147483648, one more than a 32-bit int holds.
    std::fprintf(out, "Patches: %d x %d = %lld\n", layout.patchesAcross, layout.patchesDown,
                 static_cast<long long>(layout.patchesAcross) * layout.patchesDown);
    std::fprintf(out, "Texture: %d x %d\n", summary.textureSize, summary.textureSize);
}

// The tiled scene's size, levels and colours.
void PrintTiledScene(std::FILE* out, const MapLayout& layout) {
    std::fprintf(out, "Map: %d x %d samples, tiled (%d levels of %d x %d tiles), step %d\n",
                 layout.mapWidth, layout.mapHeight,
                 PyramidLevels(layout.mapWidth, layout.mapHeight), kTileSide, kTileSide,
                 layout.step);
    // The map's size is printed because ImportTiledScene sets textureSize to 0.
    std::fprintf(out, "Colours: %d x %d, at every level\n", layout.mapWidth, layout.mapHeight);
}

} // namespace

// Expects a result whose `imported` is true; a refused one can reach its caller without file
// names, statistics or settings.
void PrintSummary(std::FILE* out, const ImportResult& result) {
    const ImportSummary& summary = result.summary;
    const MapLayout& layout = summary.layout;
    std::fprintf(out, "Input: %s, %d x %d %s (%s%s)\n", EscapedText(summary.input).c_str(),
                 summary.inputWidth, summary.inputHeight, summary.typeName.c_str(),
                 summary.driver.c_str(), summary.geographic ? ", degrees" : "");
    if (summary.georeferenced) {
        // SummaryOf sets spacingGiven only for an input that is not georeferenced, so the three
        // cases cannot overlap.
        std::fprintf(out, "Ground sample: %.6g x %.6g m in the input, %.6g m in the scene\n",
                     summary.sampleWidth, summary.sampleHeight, layout.groundSample);
    } else if (summary.spacingGiven) {
        std::fprintf(out,
                     "Ground sample: not georeferenced, %.6g m as given, %.6g m in the scene\n",
                     summary.sampleWidth, layout.groundSample);
    } else {
        std::fprintf(out,
                     "Ground sample: not georeferenced, one height unit per input sample, %.6g "
                     "in the scene\n",
                     layout.groundSample);
    }
    // For a single map, MapHeightRange has already turned both limits into elevations when
    // heightRange is set, so the label follows the same flag.
    std::fprintf(out, "Heights: %.6g to %.6g (%s)\n", summary.statistics.lowest,
                 summary.statistics.highest,
                 summary.heightRange ? "metres, as --height-range maps them" : "input units");
    // The number is the exaggeration in effect, the word the mode asked for: an automatic choice
    // still reads "auto".
    std::fprintf(out, "Vertical exaggeration: %.6g (%s)\n", summary.exaggeration,
                 ModeName(summary.vertical));
    if (summary.clippedSamples > 0) {
        std::fprintf(out, "Clipped: %lld samples beyond 0 to 255\n", summary.clippedSamples);
    }
    const SourceWindow& window = summary.window;
    // Comparing sizes is enough: a window inside the input that is as wide and as high can only
    // start at its first column and row.
    if (window.width != summary.inputWidth || window.height != summary.inputHeight) {
        std::fprintf(out, "Cropped: to the valid data's %d x %d samples, from column %d, row %d\n",
                     window.width, window.height, window.left, window.top);
    }
    // The share is of the resampled model, not of the map with its repeated edges: 2500 voids
    // filled in 1000 x 500 samples print as 0.5%.
    double samples = static_cast<double>(layout.demWidth) * layout.demHeight;
    std::fprintf(out, "Voids: %.3g%% filled, %.3g%% left as nodata (%lld and %lld samples)\n",
                 100.0 * summary.voids.filled / samples, 100.0 * summary.voids.left / samples,
                 summary.voids.filled, summary.voids.left);
    if (summary.tiled) {
        PrintTiledScene(out, layout);
    } else {
        PrintSingleMap(out, summary);
    }
    // The importer gives every one of the scene's settings.
    const SceneSettings& scene = summary.scene;
    // Reading an empty optional directly would be undefined, so each setting names a fallback.
    SettingPoint eye = scene.startPosition.value_or(SettingPoint{});
    SettingPoint target = scene.startTarget.value_or(SettingPoint{});
    std::fprintf(out,
                 "Start view: from (%.6g, %.6g, %.6g) towards (%.6g, %.6g, %.6g), view depth "
                 "%d, renderer %s\n",
                 static_cast<double>(eye[0]), static_cast<double>(eye[1]),
                 static_cast<double>(eye[2]), static_cast<double>(target[0]),
                 static_cast<double>(target[1]), static_cast<double>(target[2]),
                 scene.viewDepth.value_or(0),
                 RendererName(scene.renderer.value_or(TerrainRenderer::Designed)));
    std::fprintf(out, "Flying: speed %s units a second%s, ground clearance %g, sky %s, grid %s\n",
                 FormatSettingValue(kSpeedSetting, scene.speed.value_or(kDesignedSpeed)).c_str(),
                 scene.speedFollowsHeight.value_or(false) ? " following the height" : "",
                 static_cast<double>(scene.groundClearance.value_or(kGroundClearanceOff)),
                 FormatSettingValue(kSkySetting, scene.sky.value_or(false)).c_str(),
                 FormatSettingValue(kGridSetting, scene.grid.value_or(true)).c_str());
    // Only the folder is escaped: PrepareOutput builds the file names from the already restricted
    // scene name and an ending.
    std::fprintf(out, "Written: %s/%s, %s, %s\n", EscapedText(result.folder).c_str(),
                 result.heightmapFile.c_str(), result.textureFile.c_str(),
                 result.sceneFile.c_str());
    // Takes the folder unescaped, as the command has to name the real path.
    std::fprintf(out, "View it: %s\n", ViewCommand(result.folder, result.sceneFile).c_str());
}
