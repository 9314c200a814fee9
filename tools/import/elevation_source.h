#pragma once

#include "tools/import/import_options.h"

#include <gdal.h>

#include <string>

// A rectangle of the source's samples, in the file's own columns and rows.
struct SourceWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const SourceWindow& other) const {
        return left == other.left && top == other.top && width == other.width &&
               height == other.height;
    }
};

// The whole of a source of `width` x `height` samples.
inline SourceWindow WholeSource(int width, int height) {
    return SourceWindow{0, 0, width, height};
}

// An elevation model opened through GDAL: the band of its heights, its size and how large one
// of its samples is on the ground.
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
    // georeferenced, the --ground-spacing given, else 1 (one height unit per sample).
    double sampleWidth = 1.0;
    double sampleHeight = 1.0;
    // The ground spacing is known in metres: georeferenced, or given with --ground-spacing.
    bool groundKnown = false;
    // Rows run from south to north, or columns from east to west, in the file.
    bool rowsFromSouth = false;
    bool columnsFromEast = false;
    // The heights are metres above sea level: a georeferenced input whose band names no other
    // unit (elevation models give metres unless they say otherwise), or --units metres.
    bool heightsInMetres = false;
    // With --height-range: the largest value of the band's type, which stands for the range's
    // top as 0 stands for its bottom.
    double highestValue = 0.0;
    // Latitude of the centre in degrees; 0 when not georeferenced.
    double centreLatitude = 0.0;

    ElevationSource() = default;
    ElevationSource(const ElevationSource&) = delete;
    ElevationSource& operator=(const ElevationSource&) = delete;
    ~ElevationSource();

    // Opens `path` (through a raw description with --raw) and takes the band --band names, or
    // the first. False with the reason when the file is missing, is not a raster in one of the
    // importer's formats (input_formats.h) or draws from one that is not, holds no samples, has
    // no such band, is a colour image and no band was named, or has a rotated geotransform or
    // one whose corners lie beyond the Earth (refused before any coordinate transformation).
    bool Open(const ImportOptions& options, std::string* reason);
    // Opens `path` for the draped texture; the same failures but for the bands and the
    // geotransform.
    bool OpenImage(const std::string& path, std::string* reason);
    // Takes band `number` (from 1; 0 the first, refusing a colour image) for the heights.
    bool TakeBand(int number, std::string* reason);
    // Reads the heights from band `number`, which exists.
    void UseBand(int number);
    // The source height in metres of a band value, as --height-range maps it (the value itself
    // without that option).
    double HeightOf(double value, const ImportOptions& options) const {
        return options.heightRange
                   ? options.heightLow +
                         value * (options.heightHigh - options.heightLow) / highestValue
                   : value;
    }
    // Takes --ground-spacing for an input without georeference.
    void TakeGivenGround(const ImportOptions& options);
    // False with the reason when --height-range is given for a band that is not 8- or 16-bit
    // unsigned.
    bool CheckHeightRange(const ImportOptions& options, std::string* reason);
};
