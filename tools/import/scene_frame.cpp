/*
 * Works out how a scene's world units relate to real ground, heights and longitude and latitude,
 * and stores that in the scene's settings. AddTiledSceneFrame only builds a layout and hands it to
 * AddSceneFrame, which decides each part on its own and leaves the settings of a part it cannot
 * supply as they were. For the geography, ControlPoints spreads a grid sized by FrameGridSide over
 * the mesh, takes each point back to the source through SourcePositionOf, and transforms it with
 * GDAL.
 */
#include "tools/import/scene_frame.h"

#include "app/real_world_frame.h"
#include "media/escaped_text.h"

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFrameGridSpacing = 64;
constexpr int kLeastFrameGridSide = 9;
constexpr int kMostFrameGridSide = 33;
// A reference system's name is kept to this many bytes, well within a setting line.
constexpr std::size_t kLongestCrsName = 160;

// Whether `value` lies within the range of the setting of `row`, as the viewer reads it.
bool InRowRange(const SettingRow& row, double value) {
    return std::isfinite(value) && value >= row.least && value <= row.most;
}

// The control points over the mesh, or none when GDAL cannot transform one of them.
std::vector<FramePoint> ControlPoints(const ElevationSource& source, const SourceWindow& window,
                                      const MapLayout& layout, OGRSpatialReferenceH reference) {
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    // Keeps longitude first in the output; in EPSG:4326's own axis order latitude would come first
    // and the two would be swapped below.
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(reference, wgs84);
    std::vector<FramePoint> points;
    bool transformed = transform != nullptr;
    const double* g = source.geoTransform;
    int columns = FrameGridSide(layout.ExtentX());
    int rows = FrameGridSide(layout.ExtentZ());
    for (int row = 0; row < rows && transformed; ++row) {
        for (int column = 0; column < columns && transformed; ++column) {
            FramePoint point;
            // The first and last columns land exactly on the mesh's edges: an extent of 1022 gets
            // 17 columns, and column 8 lies at 1022 x 8 / 16 = 511. FrameGridSide gives at least
            // 9, so the divisor is never zero.
            point.x = static_cast<double>(layout.ExtentX()) * column / (columns - 1);
            point.z = static_cast<double>(layout.ExtentZ()) * row / (rows - 1);
            double pixel = 0.0;
            double line = 0.0;
            SourcePositionOf(source, window, layout, point.x, point.z, &pixel, &line);
            double mapX = g[0] + g[1] * pixel + g[2] * line;
            double mapY = g[3] + g[4] * pixel + g[5] * line;
            // The transformation overwrites mapX and mapY with degrees. The range test also turns
            // down NaN and infinite results, and one bad point ends both loops and discards the
            // whole grid.
            transformed = OCTTransform(transform, 1, &mapX, &mapY, nullptr) != 0 &&
                          std::fabs(mapX) <= 180.0 && std::fabs(mapY) <= 90.0;
            point.longitude = mapX;
            point.latitude = mapY;
            points.push_back(point);
        }
    }
    if (transform != nullptr) {
        OCTDestroyCoordinateTransformation(transform);
    }
    OSRDestroySpatialReference(wgs84);
    return transformed ? points : std::vector<FramePoint>{};
}

} // namespace

int FrameGridSide(int extent) {
    // Spacings are rounded up, plus one for the closing edge: 1022 gives 16 + 1 = 17, 100 gives 3,
    // raised to 9, and 4094 gives 65, cut to 33.
    int side = (extent + kFrameGridSpacing - 1) / kFrameGridSpacing + 1;
    return std::clamp(side, kLeastFrameGridSide, kMostFrameGridSide);
}

void SourcePositionOf(const ElevationSource& source, const SourceWindow& window,
                      const MapLayout& layout, double x, double z, double* pixel, double* line) {
    // The half moves to the sample's centre: x = 511 of 1023 samples gives 0.5, the middle of the
    // window. A source stored from the east or south is mirrored within the window.
    double across = (x + 0.5) / layout.demWidth;
    double down = (z + 0.5) / layout.demHeight;
    *pixel = window.left + (source.columnsFromEast ? 1.0 - across : across) * window.width;
    *line = window.top + (source.rowsFromSouth ? 1.0 - down : down) * window.height;
}

void AddSceneFrame(const ElevationSource& source, const SourceWindow& window,
                   const MapLayout& layout, const VerticalScale& scale, SceneSettings* settings) {
    if (source.groundKnown) {
        double groundX = window.width * source.sampleWidth / layout.demWidth;
        double groundZ = window.height * source.sampleHeight / layout.demHeight;
        // Both spacings are set or neither, so the frame never holds one axis alone.
        if (InRowRange(kFrameGroundXSetting, groundX) &&
            InRowRange(kFrameGroundZSetting, groundZ)) {
            settings->frameGroundX = static_cast<float>(groundX);
            settings->frameGroundZ = static_cast<float>(groundZ);
        }
    }
    if (source.heightsInMetres && scale.unitsPerHeight > 0.0) {
        // The inverse of the scale that made the world heights: at 0.02 units per metre, one world
        // unit is 50 metres, counted up from the base.
        double heightScale = 1.0 / scale.unitsPerHeight;
        if (InRowRange(kFrameHeightScaleSetting, heightScale) &&
            InRowRange(kFrameHeightOffsetSetting, scale.base)) {
            settings->frameHeightScale = static_cast<float>(heightScale);
            settings->frameHeightOffset = static_cast<float>(scale.base);
        }
    }
    // The dataset owns this reference, so it is not destroyed here.
    OGRSpatialReferenceH reference = source.georeferenced && source.dataset != nullptr
                                         ? GDALGetSpatialRef(source.dataset)
                                         : nullptr;
    if (reference != nullptr) {
        const char* name = OSRGetName(reference);
        if (name != nullptr && name[0] != '\0') {
            // The name comes from the file: escaped, so that it stays one line of the scene file.
            settings->frameCrs = EscapedText(name, kLongestCrsName);
        }
        settings->framePoints = ControlPoints(source, window, layout, reference);
    }
    // A reference system's name alone does not turn the scale bar on.
    if (settings->frameGroundX || settings->frameHeightScale || !settings->framePoints.empty()) {
        settings->scaleBar = true;
    }
}

void AddTiledSceneFrame(const ElevationSource& source, const SourceWindow& window, int width,
                        int height, const VerticalScale& scale, SceneSettings* settings) {
    // A layout of one sample a patch: its mesh is the whole grid, sample k at world k.
    MapLayout layout;
    layout.step = 1;
    // A grid one sample wide still gets an extent of 1, which keeps its control points apart.
    layout.patchesAcross = std::max(1, width - 1);
    layout.patchesDown = std::max(1, height - 1);
    layout.demWidth = width;
    layout.demHeight = height;
    AddSceneFrame(source, window, layout, scale, settings);
}
