#include "tools/import/elevation_source.h"

#include "media/escaped_text.h"
#include "tools/import/gdal_errors.h"
#include "tools/import/gdal_start.h"
#include "tools/import/input_formats.h"
#include "view/angles.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;

// No place on the Earth is further than this from a reference system's origin, in either map
// coordinate: two and a half times round the Earth (40075 km), which leaves room for false
// eastings and zone prefixes (32500 km in a UTM system with its zone before the easting).
constexpr double kMaxMapCoordinateMetres = 1e8;

// VRT descriptions nested deeper than this are not followed; such an input is refused.
constexpr int kMaxVrtNesting = 8;

// False with the real cause when `path` cannot be an input: missing, a folder, a FIFO, a
// device or a socket rather than a file, or a file this process may not read. The type is
// checked before the file is opened, since opening a FIFO waits for a writer.
bool CheckInputFile(const std::string& path, struct stat* status, std::string* reason) {
    if (stat(path.c_str(), status) != 0) {
        bool missing = errno == ENOENT || errno == ENOTDIR;
        *reason = missing ? "no such file" : std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status->st_mode)) {
        *reason = "is a folder, not a raster";
    } else if (S_ISFIFO(status->st_mode)) {
        *reason = "is a FIFO (a named pipe), not a file";
    } else if (S_ISCHR(status->st_mode) || S_ISBLK(status->st_mode)) {
        *reason = "is a device, not a file";
    } else if (!S_ISREG(status->st_mode)) {
        *reason = "is not a regular file";
    } else {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fclose(file);
            return true;
        }
        *reason = std::string("cannot be read: ") + std::strerror(errno);
    }
    return false;
}

bool IsVrt(GDALDatasetH dataset) {
    GDALDriverH driver = GDALGetDatasetDriver(dataset);
    return driver != nullptr && EQUAL(GDALGetDriverShortName(driver), "VRT");
}

// The names a VRT's sources are given in its description that no file list holds:
// descriptions written inline or as vrt:// strings, and names not relative to the VRT. Those
// relative to it are in the VRT's file list, found where GDAL finds them.
void CollectSourceNames(const CPLXMLNode* node, std::vector<std::string>* names) {
    for (; node != nullptr; node = node->psNext) {
        if (node->eType != CXT_Element) {
            continue;
        }
        if (EQUAL(node->pszValue, "SourceFilename") &&
            !CPLTestBool(CPLGetXMLValue(node, "relativeToVRT", "0"))) {
            names->push_back(CPLGetXMLValue(node, nullptr, ""));
        }
        CollectSourceNames(node->psChild, names);
    }
}

// The files a dataset reads besides its own name: a VRT's sources, a GeoTIFF's overviews and
// masks, side files.
std::vector<std::string> DrawnNames(GDALDatasetH dataset) {
    std::vector<std::string> names;
    if (IsVrt(dataset)) {
        char** serialised = GDALGetMetadata(dataset, "xml:VRT");
        CPLXMLNode* tree = serialised != nullptr && serialised[0] != nullptr
                               ? CPLParseXMLString(serialised[0])
                               : nullptr;
        CollectSourceNames(tree, &names);
        CPLDestroyXMLNode(tree);
    }
    char** files = GDALGetFileList(dataset);
    for (char** file = files; file != nullptr && *file != nullptr; ++file) {
        names.push_back(*file);
    }
    CSLDestroy(files);
    return names;
}

// Why a dataset may not be read, found in it or in a file it draws from.
enum class Unreadable { None, RawBand, OtherFormat, NotAFile, TooDeep };

struct DrawnFault {
    Unreadable fault = Unreadable::None;
    // The file at fault and, for another format, GDAL's name of its driver.
    std::string name;
    std::string driver;
};

// Whether `dataset`, or a raster it draws from at any depth, would read samples other than
// through the importer's formats: a VRT's raw band (any file's bytes read as samples), a
// source or side file in another format (an ERMapper header naming any file), or a source
// that is no file (a FIFO, whose opening waits for ever). A name that no driver opens holds
// no samples GDAL could read.
DrawnFault FindDrawnFault(GDALDatasetH dataset, int depth) {
    const std::string self = GDALGetDescription(dataset);
    if (IsVrt(dataset)) {
        char** serialised = GDALGetMetadata(dataset, "xml:VRT");
        if (serialised == nullptr || serialised[0] == nullptr ||
            std::strstr(serialised[0], "VRTRawRasterBand") != nullptr) {
            return DrawnFault{Unreadable::RawBand, self, ""};
        }
    }
    if (depth > kMaxVrtNesting) {
        return DrawnFault{Unreadable::TooDeep, self, ""};
    }
    for (const std::string& name : DrawnNames(dataset)) {
        struct stat status {};
        if (name == self) {
            continue;
        }
        if (stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            return DrawnFault{Unreadable::NotAFile, name, ""};
        }
        GDALDatasetH drawn =
            GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (drawn == nullptr) {
            continue;
        }
        const char* driver = GDALGetDriverShortName(GDALGetDatasetDriver(drawn));
        DrawnFault fault = IsInputDriver(driver)
                               ? FindDrawnFault(drawn, depth + 1)
                               : DrawnFault{Unreadable::OtherFormat, name,
                                            GDALGetDriverLongName(GDALGetDatasetDriver(drawn))};
        GDALClose(drawn);
        if (fault.fault != Unreadable::None) {
            return fault;
        }
    }
    return DrawnFault{};
}

// The refusal of an input whose drawn files are at fault.
std::string DrawnFaultReason(GDALDatasetH dataset, const DrawnFault& fault) {
    if (fault.fault == Unreadable::RawBand && IsVrt(dataset)) {
        return "is a VRT with a raw band (VRTRawRasterBand), which may read any file: refused";
    }
    std::string drawn = "draws from " + EscapedText(fault.name);
    switch (fault.fault) {
    case Unreadable::RawBand:
        return drawn + ", a VRT with a raw band (VRTRawRasterBand), which may read any file: "
                       "refused";
    case Unreadable::OtherFormat:
        return drawn + ", in a format the importer does not read (" + fault.driver + "): refused";
    case Unreadable::NotAFile:
        return drawn + ", which is not a regular file: refused";
    default:
        return "is a VRT nested more than " + std::to_string(kMaxVrtNesting) + " deep: refused";
    }
}

// A VRT description that reads headerless samples: 8-bit when the file holds one byte per
// sample, 16-bit unsigned when it holds two.
bool RawDescription(const ImportOptions& options, std::string* description, std::string* reason) {
    struct stat status {};
    if (!CheckInputFile(options.input, &status, reason)) {
        return false;
    }
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000 samples, more than a 32-bit int
    // holds.
    long long samples = static_cast<long long>(options.rawWidth) * options.rawHeight;
    long long bytes = static_cast<long long>(status.st_size);
    if (bytes != samples && bytes != 2 * samples) {
        *reason = "holds " + std::to_string(bytes) + " bytes, not " + std::to_string(samples) +
                  " (8-bit) or " + std::to_string(2 * samples) + " (16-bit) for --raw " +
                  std::to_string(options.rawWidth) + "x" + std::to_string(options.rawHeight);
        return false;
    }
    int sampleBytes = bytes == samples ? 1 : 2;
    // The path goes into XML, where characters such as & or < would break the description. It is
    // appended outside the fixed buffer because its length has no bound here.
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
    if (!CheckInputFile(path, &status, reason)) {
        return false;
    }
    if (status.st_size == 0) {
        *reason = "is empty";
        return false;
    }
    ForgetGdalError();
    *dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                          InputDrivers(), nullptr, nullptr);
    if (*dataset == nullptr) {
        *reason = WithGdalError("is not a raster that GDAL reads");
        GDALDriverH other = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
        if (other != nullptr) {
            *reason = std::string("is in a format the importer does not read (") +
                      GDALGetDriverLongName(other) +
                      "; --help lists those it reads): convert it first, e.g. with "
                      "gdal_translate -of GTiff";
        }
        return false;
    }
    DrawnFault fault = FindDrawnFault(*dataset, 0);
    if (fault.fault != Unreadable::None) {
        *reason = DrawnFaultReason(*dataset, fault);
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
    // Converts map units to metres: with a unit of 0.3048, a step of 10 becomes 3.048 m.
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
    // Only band 1 is asked about a palette, so the dataset needs at least one band; OpenImage has
    // made sure of that.
    if (GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex ||
        GDALGetRasterColorTable(first) != nullptr) {
        *kind = "a palette image";
        return true;
    }
    int colourBands = 0;
    for (int index = 1; index <= bands; ++index) {
        colourBands += IsColourBand(GDALGetRasterBand(dataset, index)) ? 1 : 0;
    }
    // Three bands must be marked red, green or blue. Red, green, blue and alpha qualify, while
    // several unmarked bands pass as possible heights.
    if (bands >= 3 && colourBands >= 3) {
        *kind = "a colour image (" + std::to_string(bands) + " bands: red, green, blue)";
        return true;
    }
    return false;
}

bool IsMetreUnit(const char* unit) {
    // The empty string is what GDAL gives for a band that names no unit, so such a band counts as
    // metres.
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
    // Fixes the order as longitude, latitude, so that y is the latitude after the transform. In
    // the authority's own axis order the two could be swapped.
    OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(reference, geographic);
    double latitude = 0.0;
    if (transform != nullptr) {
        double x = mapX;
        double y = mapY;
        // Transforms x and y in place; on failure the latitude keeps its 0.
        if (OCTTransform(transform, 1, &x, &y, nullptr) != 0) {
            latitude = y;
        }
        OCTDestroyCoordinateTransformation(transform);
    }
    OSRDestroySpatialReference(geographic);
    return latitude;
}

// The geotransform's six terms, for a refusal.
std::string GeoTransformText(const double* g) {
    char text[160];
    std::snprintf(text, sizeof text, "%.6g, %.6g, %.6g, %.6g, %.6g, %.6g", g[0], g[1], g[2], g[3],
                  g[4], g[5]);
    return text;
}

// False with the reason when the grid is rotated or sheared: its rows or columns drift by
// more than half a sample across it, where a north-up reading would put samples out of place.
bool CheckNorthUp(const double* g, int width, int height, std::string* reason) {
    if (std::fabs(g[2]) * height <= 0.5 * std::fabs(g[1]) &&
        std::fabs(g[4]) * width <= 0.5 * std::fabs(g[5])) {
        return true;
    }
    *reason = "has a rotated geotransform (" + GeoTransformText(g) +
              "); the importer reads north-up grids only: warp it to north-up first, e.g. "
              "with gdalwarp FILE north-up.tif";
    return false;
}

// False with the reason when the grid's corners, in a reference system it names, are not a
// place on the Earth: further from the system's origin than kMaxMapCoordinateMetres, or not
// finite. Checked before any coordinate transformation, which can spin for minutes on such a
// point (a Mercator cell size of 1e30).
bool CheckOnTheEarth(GDALDatasetH dataset, const double* g, int width, int height,
                     std::string* reason) {
    if (GDALGetSpatialRef(dataset) == nullptr) {
        return true;
    }
    double unit =
        IsGeographic(dataset) ? kEarthRadiusMetres * kPi / 180.0 : LinearUnitMetres(dataset);
    double farthest = 0.0;
    for (double column : {0.0, static_cast<double>(width)}) {
        for (double row : {0.0, static_cast<double>(height)}) {
            double x = std::fabs(g[0] + g[1] * column + g[2] * row) * unit;
            double y = std::fabs(g[3] + g[4] * column + g[5] * row) * unit;
            farthest = std::isnan(x) || std::isnan(y) ? HUGE_VAL : std::max({farthest, x, y});
        }
    }
    if (farthest <= kMaxMapCoordinateMetres) {
        return true;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "has a geotransform (%s) whose corners lie %.6g m from its reference system's "
                  "origin, beyond any place on the Earth (at most %.6g m)",
                  GeoTransformText(g).c_str(), farthest, kMaxMapCoordinateMetres);
    *reason = text;
    return false;
}

} // namespace

ElevationSource::~ElevationSource() {
    // The band handle is not released separately, since it belongs to the dataset.
    if (dataset != nullptr) {
        GDALClose(dataset);
    }
}

bool ElevationSource::OpenImage(const std::string& path, std::string* reason) {
    StartGdal();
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
        StartGdal();
        ForgetGdalError();
        dataset = GDALOpen(description.c_str(), GA_ReadOnly);
        if (dataset == nullptr) {
            *reason = WithGdalError("cannot be read as raw samples");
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
        TakeGivenGround(options);
        return CheckHeightRange(options, reason);
    }
    if (!OpenImage(options.input, reason) || !TakeBand(options.band, reason)) {
        return false;
    }
    heightsInMetres = options.units == HeightUnits::Metres ||
                      (georeferenced && IsMetreUnit(GDALGetRasterUnitType(band)));
    if (!georeferenced) {
        TakeGivenGround(options);
        return CheckHeightRange(options, reason);
    }
    if (!CheckNorthUp(geoTransform, width, height, reason) ||
        !CheckOnTheEarth(dataset, geoTransform, width, height, reason)) {
        return false;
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
        sampleWidth = across * metresPerDegree * std::cos(Radians(centreLatitude));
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
    if (options.groundSpacing > 0.0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "is georeferenced, %.6g x %.6g m a sample; --ground-spacing applies only "
                      "to an input without georeference",
                      sampleWidth, sampleHeight);
        *reason = text;
        return false;
    }
    groundKnown = true;
    return CheckHeightRange(options, reason);
}

void ElevationSource::TakeGivenGround(const ImportOptions& options) {
    if (options.groundSpacing > 0.0) {
        sampleWidth = options.groundSpacing;
        sampleHeight = options.groundSpacing;
        groundKnown = true;
        // The ground in metres makes the heights metres too (as --height-range maps them).
        heightsInMetres = true;
    }
}

bool ElevationSource::CheckHeightRange(const ImportOptions& options, std::string* reason) {
    if (!options.heightRange) {
        return true;
    }
    GDALDataType type = GDALGetRasterDataType(band);
    if (type != GDT_Byte && type != GDT_UInt16) {
        *reason = "holds " + typeName +
                  " samples; --height-range maps the values of 8- and 16-bit unsigned samples "
                  "(0 to 255, 0 to 65535)";
        return false;
    }
    highestValue = type == GDT_Byte ? 255.0 : 65535.0;
    heightsInMetres = true;
    return true;
}

bool ElevationSource::TakeBand(int number, std::string* reason) {
    int bands = GDALGetRasterCount(dataset);
    std::string kind;
    // Only an unnamed band (0) triggers the colour check; naming one, even band 1, accepts a
    // colour image as heights.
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

// Sets the band, its type name and its nodata together, so a switch leaves nothing from the
// previous band. The nodata value counts only while hasNodata is true.
void ElevationSource::UseBand(int number) {
    band = GDALGetRasterBand(dataset, number);
    typeName = GDALGetDataTypeName(GDALGetRasterDataType(band));
    int nodataSet = 0;
    // At the band's own precision, as its samples are read: a Float32 band's -9999.9.
    nodata = GDALAdjustValueToDataType(
        GDALGetRasterDataType(band), GDALGetRasterNoDataValue(band, &nodataSet), nullptr, nullptr);
    hasNodata = nodataSet != 0;
}
