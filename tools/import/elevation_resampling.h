#pragma once

#include "tools/height_field.h"
#include "tools/import/elevation_source.h"
#include "tools/import/import_progress.h"

struct ThreadTeam;

#include <string>

// What the source held, seen while it was read: the range of its valid heights, how many there
// are and the smallest window of the file that holds them all (empty when there are none).
struct SourceStatistics {
    double lowest = 0.0;
    double highest = 0.0;
    long long validSamples = 0;
    SourceWindow valid;
};

// Reads the source's band and resamples the samples of `window` into `grid`, whose samples
// cover the window's extent, north row first (samples outside the window take no part): each axis
// averages the samples a cell covers when it shrinks and blends the two nearest bilinearly when it
// enlarges. Nodata, NaN and infinite samples take no part; a cell with no valid sample stays a void
// (NaN). Memory grows with the output, not with the source. The team's threads read rows of the
// file's own blocks (tiles, strips) at the same time, each through a handle on the source of its
// own, decoding every block once, and add them to the output rows that no other thread adds to; the
// grid is the same on any number of threads. False with the reason when the band cannot be read or
// its valid heights lie beyond the range of a float.
bool ResampleElevation(const ElevationSource& source, const SourceWindow& window, HeightField* grid,
                       SourceStatistics* statistics, const ImportProgress* progress,
                       ThreadTeam* team, std::string* reason);
