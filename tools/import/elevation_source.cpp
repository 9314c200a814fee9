#include "tools/import/elevation_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double kPi = 3.14159265358979323846;

void IgnoreGdalMessage(CPLErr, CPLErrorNum, const char*) {}

// A VRT description that reads headerless samples: 8-bit when the file holds one byte per
// sample, 16-bit unsigned when it holds two.
bool RawDescription(const ImportOptions& options, std::string* description, std::string* reason) {
    struct stat status {};
    if (stat(options.input.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = "no such file";
        return false;
    }
    long long samples = static_cast<long long>(options.rawWidth) * options.rawHeight;
    long long bytes = static_cast<long long>(status.st_size);
    if (bytes != samples && bytes != 2 * samples) {
        *reason = "holds " + std::to_string(bytes) + " bytes, not " + std::to_string(samples) +
                  " (8-bit) or " + std::to_string(2 * samples) + " (16-bit) for --raw " +
                  std::to_string(options.rawWidth) + "x" + std::to_string(options.rawHeight);
        return false;
    }
    int sampleBytes = bytes == samples ? 1 : 2;
    char* escaped = CPLEscapeString(options.input.c_str(), -1, CPLES_XML);
    char text[512];
    std::snprintf(text, sizeof text,
                  "<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">"
                  "<VRTRasterBand dataType=\"%s\" band=\"1\" subClass=\"VRTRawRasterBand\">"
                  "<ImageOffset>0</ImageOffset><PixelOffset>%d</PixelOffset>"
                  "<LineOffset>%lld</LineOffset><ByteOrder>%s</ByteOrder>"
                  "<SourceFilename relativeToVRT=\"0\">",
                  options.rawWidth, options.rawHeight, sampleBytes == 1 ? "Byte" : "UInt16",
                  sampleBytes, static_cast<long long>(options.rawWidth) * sampleBytes,
                  options.byteOrder == ByteOrder::Big ? "MSB" : "LSB");
    *description = std::string(text) + escaped + "</SourceFilename></VRTRasterBand></VRTDataset>";
    CPLFree(escaped);
    return true;
}

bool OpenDataset(const std::string& path, GDALDatasetH* dataset, std::string* reason) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        *reason = "no such file";
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        *reason = "is a folder, not a raster";
        return false;
    }
    if (status.st_size == 0) {
        *reason = "is empty";
        return false;
    }
    *dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (*dataset == nullptr) {
        *reason = "is not a raster that GDAL reads";
        return false;
    }
    return true;
}

bool IsGeographic(GDALDatasetH dataset) {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    return reference != nullptr && OSRIsGeographic(reference) != 0;
}

// Metres per unit of a projected reference system (1 when it names none).
double LinearUnitMetres(GDALDatasetH dataset) {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    if (reference == nullptr || OSRIsProjected(reference) == 0) {
        return 1.0;
    }
    double metres = OSRGetLinearUnits(reference, nullptr);
    return metres > 0.0 ? metres : 1.0;
}

bool IsColourBand(GDALRasterBandH band) {
    GDALColorInterp interpretation = GDALGetRasterColorInterpretation(band);
    return interpretation == GCI_RedBand || interpretation == GCI_GreenBand ||
           interpretation == GCI_BlueBand;
}

// A photograph or a map rather than heights: red, green and blue bands, or a palette.
bool IsColourImage(GDALDatasetH dataset, std::string* kind) {
    int bands = GDALGetRasterCount(dataset);
    GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
    if (GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex ||
        GDALGetRasterColorTable(first) != nullptr) {
        *kind = "a palette image";
        return true;
    }
    int colourBands = 0;
    for (int index = 1; index <= bands; ++index) {
        colourBands += IsColourBand(GDALGetRasterBand(dataset, index)) ? 1 : 0;
    }
    if (bands >= 3 && colourBands >= 3) {
        *kind = "a colour image (" + std::to_string(bands) + " bands: red, green, blue)";
        return true;
    }
    return false;
}

bool IsMetreUnit(const char* unit) {
    static const char* const metres[] = {"", "m", "metre", "metres", "meter", "meters"};
    for (const char* name : metres) {
        if (EQUAL(unit, name)) {
            return true;
        }
    }
    return false;
}

// Latitude in degrees of a map position in the dataset's reference system; 0 when it cannot
// be had.
double LatitudeOf(GDALDatasetH dataset, double mapX, double mapY) {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    if (reference == nullptr) {
        return 0.0;
    }
    if (OSRIsGeographic(reference) != 0) {
        return mapY;
    }
    OGRSpatialReferenceH geographic = OSRCloneGeogCS(reference);
    if (geographic == nullptr) {
        return 0.0;
    }
    OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(reference, geographic);
    double latitude = 0.0;
    if (transform != nullptr) {
        double x = mapX;
        double y = mapY;
        if (OCTTransform(transform, 1, &x, &y, nullptr) != 0) {
            latitude = y;
        }
        OCTDestroyCoordinateTransformation(transform);
    }
    OSRDestroySpatialReference(geographic);
    return latitude;
}

} // namespace

void SilenceGdal() {
    CPLSetErrorHandler(IgnoreGdalMessage);
}

ElevationSource::~ElevationSource() {
    if (dataset != nullptr) {
        GDALClose(dataset);
    }
}

bool ElevationSource::OpenImage(const std::string& path, std::string* reason) {
    GDALAllRegister();
    if (!OpenDataset(path, &dataset, reason)) {
        return false;
    }
    width = GDALGetRasterXSize(dataset);
    height = GDALGetRasterYSize(dataset);
    if (GDALGetRasterCount(dataset) < 1 || width < 1 || height < 1) {
        *reason = "holds no raster samples";
        return false;
    }
    UseBand(1);
    georeferenced = GDALGetGeoTransform(dataset, geoTransform) == CE_None &&
                    (geoTransform[0] != 0.0 || geoTransform[3] != 0.0 || geoTransform[1] != 1.0 ||
                     geoTransform[5] != 1.0);
    return true;
}

bool ElevationSource::Open(const ImportOptions& options, std::string* reason) {
    if (options.raw) {
        std::string description;
        if (!RawDescription(options, &description, reason)) {
            return false;
        }
        GDALAllRegister();
        dataset = GDALOpen(description.c_str(), GA_ReadOnly);
        if (dataset == nullptr) {
            *reason = "cannot be read as raw samples";
            return false;
        }
        if (options.band > 1) {
            *reason = "holds one band of raw samples (--band allows 1)";
            return false;
        }
        width = options.rawWidth;
        height = options.rawHeight;
        band = GDALGetRasterBand(dataset, 1);
        typeName = GDALGetDataTypeName(GDALGetRasterDataType(band));
        heightsInMetres = options.units == HeightUnits::Metres;
        return true;
    }
    if (!OpenImage(options.input, reason) || !TakeBand(options.band, reason)) {
        return false;
    }
    heightsInMetres = options.units == HeightUnits::Metres ||
                      (georeferenced && IsMetreUnit(GDALGetRasterUnitType(band)));
    if (!georeferenced) {
        return true;
    }
    double across = std::hypot(geoTransform[1], geoTransform[4]);
    double down = std::hypot(geoTransform[2], geoTransform[5]);
    rowsFromSouth = geoTransform[5] > 0.0;
    columnsFromEast = geoTransform[1] < 0.0;
    geographic = IsGeographic(dataset);
    const double* g = geoTransform;
    centreLatitude = LatitudeOf(dataset, g[0] + g[1] * width / 2.0 + g[2] * height / 2.0,
                                g[3] + g[4] * width / 2.0 + g[5] * height / 2.0);
    if (geographic) {
        // Degrees to metres on a sphere, the columns shortened by the latitude of the centre.
        double metresPerDegree = kEarthRadiusMetres * kPi / 180.0;
        sampleWidth = across * metresPerDegree * std::cos(centreLatitude * kPi / 180.0);
        sampleHeight = down * metresPerDegree;
    } else {
        double unit = LinearUnitMetres(dataset);
        sampleWidth = across * unit;
        sampleHeight = down * unit;
    }
    if (!(sampleWidth > 0.0) || !(sampleHeight > 0.0)) {
        *reason = "has a geotransform with no ground size";
        return false;
    }
    return true;
}

bool ElevationSource::TakeBand(int number, std::string* reason) {
    int bands = GDALGetRasterCount(dataset);
    std::string kind;
    if (number == 0 && IsColourImage(dataset, &kind)) {
        *reason = "is " + kind + ", not elevation; give --band N (1 to " + std::to_string(bands) +
                  ") to import one band as heights anyway";
        return false;
    }
    if (number > bands) {
        *reason = "has " + std::to_string(bands) + (bands == 1 ? " band" : " bands") +
                  " (--band allows 1 to " + std::to_string(bands) + ")";
        return false;
    }
    UseBand(number == 0 ? 1 : number);
    return true;
}

void ElevationSource::UseBand(int number) {
    band = GDALGetRasterBand(dataset, number);
    typeName = GDALGetDataTypeName(GDALGetRasterDataType(band));
    int nodataSet = 0;
    nodata = GDALGetRasterNoDataValue(band, &nodataSet);
    hasNodata = nodataSet != 0;
}
