#include "tools/import/map_layout.h"

#include "terrain/patch_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The map and its heights are held in memory several times over; beyond this many samples the
// import is refused rather than left to fail part way.
constexpr std::int64_t kMaxMapSamples = std::int64_t{1} << 30;

int PatchesFor(double samples, int step) {
    return std::max(1, static_cast<int>(std::lround((samples - 1.0) / step)));
}

// The viewer's own count agrees, and one sample fewer loses a patch, at the default resolution
// and at the extremes of the options.
constexpr bool AgreesWithTheViewer(int patches, int step) {
    return PatchesAlong(MapSamplesFor(patches, step), step) == patches &&
           PatchesAlong(MapSamplesFor(patches, step) - 1, step) == patches - 1;
}
static_assert(AgreesWithTheViewer(1, 2) && AgreesWithTheViewer(511, 2) &&
              AgreesWithTheViewer(8192, 2) && AgreesWithTheViewer(55, 16) &&
              AgreesWithTheViewer(1, 4096));

// False with the reason when the ground the samples cover, or the true vertical scale of one
// over the ground sample, is not a finite positive number (an ASCII grid's "cellsize 1e308").
bool CheckGroundScale(double sampleWidth, double sampleHeight, double groundX, double groundZ,
                      double groundSample, std::string* reason) {
    bool finite = std::isfinite(groundX) && std::isfinite(groundZ) && groundSample > 0.0 &&
                  std::isfinite(groundSample) && std::isfinite(1.0 / groundSample);
    if (finite) {
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text, "has a cell size of %.6g x %.6g whose ground scale %s",
                  sampleWidth, sampleHeight,
                  std::isfinite(groundSample) ? "is too small to hold" : "overflows");
    *reason = text;
    return false;
}

} // namespace

bool PlanMapLayout(int width, int height, double sampleWidth, double sampleHeight, int patches,
                   int step, MapLayout* layout, std::string* reason) {
    double groundX = width * sampleWidth;
    double groundZ = height * sampleHeight;
    bool alongX = groundX >= groundZ;
    int longSamples = alongX ? width : height;
    int longPatches = patches > 0 ? patches : PatchesFor(longSamples, step);
    double longGround = alongX ? groundX : groundZ;
    double shortGround = alongX ? groundZ : groundX;
    int longDem = longPatches * step + 1;
    double groundSample = longGround / longDem;
    if (!CheckGroundScale(sampleWidth, sampleHeight, groundX, groundZ, groundSample, reason)) {
        return false;
    }
    int shortPatches = PatchesFor(shortGround / groundSample, step);

    MapLayout planned;
    planned.step = step;
    planned.patchesAcross = alongX ? longPatches : shortPatches;
    planned.patchesDown = alongX ? shortPatches : longPatches;
    planned.demWidth = planned.patchesAcross * step + 1;
    planned.demHeight = planned.patchesDown * step + 1;
    std::int64_t mapWidth = std::int64_t{step} * (2 * std::int64_t{planned.patchesAcross} + 1);
    std::int64_t mapHeight = std::int64_t{step} * (2 * std::int64_t{planned.patchesDown} + 1);
    if (mapWidth > INT_MAX || mapHeight > INT_MAX || mapWidth * mapHeight > kMaxMapSamples ||
        std::int64_t{planned.patchesAcross} * planned.patchesDown * 9 > INT_MAX) {
        *reason = "is too large to resample within memory at " + std::to_string(longPatches) +
                  " patches, step " + std::to_string(step) + " (a map of " +
                  std::to_string(mapWidth) + " x " + std::to_string(mapHeight) + " samples)";
        return false;
    }
    planned.mapWidth = MapSamplesFor(planned.patchesAcross, step);
    planned.mapHeight = MapSamplesFor(planned.patchesDown, step);
    planned.groundSample = groundSample;
    *layout = planned;
    return true;
}
