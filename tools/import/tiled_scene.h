#pragma once

#include "tools/import/cog_writer.h"
#include "tools/import/elevation_source.h"
#include "tools/import/import_options.h"
#include "tools/import/import_progress.h"

#include <string>
#include <vector>

struct AtomicOutput;
struct ImportResult;

// The tiled scene: the model at its full resolution as a pyramid of tiles in two Cloud
// Optimized GeoTIFFs that the importer writes itself (tools/import/cog_writer.h), NAME.tif and
// NAME-colours.tif, and the scene file that names them.
//
// NAME.tif: one band of UInt16 samples, each the world height times 256 (as in a .r16 map),
// kNodataSample (terrain/heightmap_format.h) and the GeoTIFF NoData tag where the model has no
// height; tiles of kTileSide x kTileSide, DEFLATE with the horizontal predictor; internal
// overviews each half the size of the one above (rounded up) down to one tile, each sample the
// average of the valid samples under it (nodata only where all are); the input's georeference.
// NAME-colours.tif: three bands of bytes (red, green, blue) of the same size, tiles and
// overviews, JPEG at quality 90 in YCbCr, nodata grey; each sample the importer's colouring of
// the heights around it, each coarser sample the average of those under it.
//
// Memory is bounded whatever the input's height, and grows with its width alone (under 1 GB
// up to about 150,000 samples across): GDAL's block cache while the model is read, the
// preview of the model the vertical scale is chosen on, a strip of rows a thread, and two
// rows of tiles of the finest level and one of every coarser level of both pyramids (about
// 4 KB a column of the model). The model is read, coloured, compressed and averaged a row of
// tiles at a time on every core; each level's compressed tiles wait in a scratch file of the
// level in the output folder, removed before the import ends.

// The largest single map an import writes by default, in input samples: above it the import
// writes a tiled scene. A model of 2049 x 2049 samples is a million patches at step 2, whose
// single map the lod renderer shows in about a second from the viewer's start in 0.64 GiB (a
// 4097 x 4097 one takes 3.1 s and 2.0 GiB; "The tiled import" in docs/performance.md).
constexpr long long kSingleMapMostSamples = 2049LL * 2049LL;

// Whether the import writes a tiled scene: asked for, or by default for an input of more than
// kSingleMapMostSamples samples that no --patches, --single or --texture keeps a single map.
// In a build with the tests, VELTRA_TEST_SINGLE_MAP_MOST_SAMPLES (a number of samples) stands
// in for kSingleMapMostSamples, so that a test shows the choice on a small model.
bool WritesTiledScene(const ImportOptions& options, const ElevationSource& source);

// The temporary paths of a scene's three files (AtomicOutput::Stage), staged in `output` after
// the tidying of what killed imports left of any import's files there, whose lines are added
// to the result's warnings.
struct StagedScene {
    std::string heightmap;
    std::string texture;
    std::string scene;
};
StagedScene StageSceneFiles(AtomicOutput* output, ImportResult* result);

// Writes the tiled scene of `source` into `options.outputFolder`, all or nothing, and fills in
// the result (its files, summary and warnings). False with the refusal when it cannot.
// An input that already is such a heights file (TIFF, one UInt16 band, kTileSide tiles,
// DEFLATE with the predictor, its overviews down to one tile, north up) is taken as it is:
// the scene names it where it lies and only the colours and the scene file are written.
bool MakeTiledScene(const ImportOptions& options, const ElevationSource& source,
                    const ImportProgress& progress, ImportResult* result);
