#pragma once

#include "app/scene_file.h"

#include "tools/import/elevation_resampling.h"
#include "tools/import/elevation_source.h"
#include "tools/import/import_options.h"
#include "tools/import/map_layout.h"
#include "tools/import/vertical_scale.h"

#include <cstdio>

// What one import did, for the summary.
struct ImportReport {
    SourceStatistics statistics;
    long long filledSamples = 0;
    long long clippedSamples = 0;
    int textureSize = 0;
    // The scene file's settings: the start view, view depth and renderer.
    SceneSettings scene;
};

// Prints the summary: input size and type, ground sample size, height range in the input's
// units, exaggeration, nodata filled, map and mesh size, patch count, texture, start view, the
// files and the command that views them.
void PrintSummary(std::FILE* out, const ImportOptions& options, const ElevationSource& source,
                  const MapLayout& layout, const VerticalScale& scale, const ImportReport& report);
