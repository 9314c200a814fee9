#pragma once

#include <string>

// Where the elevation model lands in the viewer's map. The model is resampled to
// demWidth x demHeight square ground samples placed at x = 0 to patchesAcross x step and
// z = 0 to patchesDown x step: exactly the samples the viewer's mesh reads. The map around it
// (mapWidth x mapHeight, the size whose patch counts are those) is filled from the nearest
// edge.
struct MapLayout {
    int step = 2;
    int patchesAcross = 0;
    int patchesDown = 0;
    int demWidth = 0;
    int demHeight = 0;
    int mapWidth = 0;
    int mapHeight = 0;
    // Ground size of one resampled sample, in the source's ground units.
    double groundSample = 1.0;

    // Mesh extent in world units along x and z.
    int ExtentX() const { return patchesAcross * step; }
    int ExtentZ() const { return patchesDown * step; }
};

// Plans the layout for a source of `width` x `height` samples of `sampleWidth` x
// `sampleHeight` ground units, with `patches` along the longer ground side (0: the source's
// own resolution). False with the reason when the map would be too large to hold,
// or when the ground it covers or its true vertical scale is not a finite number.
bool PlanMapLayout(int width, int height, double sampleWidth, double sampleHeight, int patches,
                   int step, MapLayout* layout, std::string* reason);

// The fewest map samples along an axis for which the viewer counts `patches` patches
// (PatchesAlong in terrain/patch_grid.h): step x (2 x patches + 1).
constexpr int MapSamplesFor(int patches, int step) {
    return step * (2 * patches + 1);
}
