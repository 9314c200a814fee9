#pragma once

#include "tools/import/import_options.h"

#include <gdal.h>

#include <string>

// An elevation model opened through GDAL: its first band, its size and how large one of its
// samples is on the ground.
struct ElevationSource {
    GDALDatasetH dataset = nullptr;
    GDALRasterBandH band = nullptr;
    int width = 0;
    int height = 0;
    // The band's sample type as GDAL names it ("Int16", "Float32", ...).
    std::string typeName;
    bool hasNodata = false;
    double nodata = 0.0;
    // Georeferenced: the geotransform maps sample positions to map coordinates.
    bool georeferenced = false;
    bool geographic = false;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    // Ground size of one sample along the columns and along the rows: metres when
    // georeferenced, else 1 (one height unit per sample).
    double sampleWidth = 1.0;
    double sampleHeight = 1.0;
    // Rows run from south to north, or columns from east to west, in the file.
    bool rowsFromSouth = false;
    bool columnsFromEast = false;

    ElevationSource() = default;
    ElevationSource(const ElevationSource&) = delete;
    ElevationSource& operator=(const ElevationSource&) = delete;
    ~ElevationSource();

    // Opens `path` (through a raw description with --raw). False with the reason when the file
    // is missing, is not a raster GDAL reads, or holds no samples.
    bool Open(const ImportOptions& options, std::string* reason);
    // Opens `path` for the draped texture; same failures.
    bool OpenImage(const std::string& path, std::string* reason);
};

// GDAL quietly: its own messages are replaced by ours.
void SilenceGdal();
