#pragma once

#include "app/scene_file.h"
#include "tools/import/elevation_source.h"
#include "tools/import/map_layout.h"
#include "tools/import/vertical_scale.h"

// The scene's real-world frame (app/real_world_frame.h) as the import finds it: the ground's
// metres a world unit where the source's ground spacing is known (georeferenced, or given with
// --ground-spacing), the elevation's metres where its heights are metres, and for a
// georeferenced source its reference system's name and a grid of control points over the mesh
// (FrameGridSide along each axis), each world position's longitude and latitude (WGS 84)
// computed with GDAL's own transformation.

// The control points along an axis of `extent` world units: at least one every 64 units, so
// that the bilinear blend between them stays well within half a ground sample of GDAL's answer
// on the widest maps (a 500 km UTM map of 4094 units: 9 points a side miss by 112 m, more than
// its half sample of 61 m; 33 by 7 m), from 9 to 33.
int FrameGridSide(int extent);

// The source position under world position (x, z), in GDAL's pixel and line (sample i covers
// i to i + 1): map sample k of n covers k / n to (k + 1) / n of each axis of the source's
// `window` that the map holds, north row and west column first, as the resampling reads it.
void SourcePositionOf(const ElevationSource& source, const SourceWindow& window,
                      const MapLayout& layout, double x, double z, double* pixel, double* line);

// Sets the frame's settings of `settings` (and scale-bar on, where there is a frame) for the
// source's `window` laid out as `layout` and scaled by `scale`. Parts that cannot be had are
// left out: the geography where GDAL cannot transform a control point.
void AddSceneFrame(const ElevationSource& source, const SourceWindow& window,
                   const MapLayout& layout, const VerticalScale& scale, SceneSettings* settings);

// The same for a tiled scene of the source's `window` in `width` x `height` samples, each
// sample (a, b) at world position (a, b), where the lod renderer puts sample (a, b) of a single
// map: its control points over the whole grid. A `scale` of no units per height leaves the
// elevation's metres out.
void AddTiledSceneFrame(const ElevationSource& source, const SourceWindow& window, int width,
                        int height, const VerticalScale& scale, SceneSettings* settings);
