/*
 * Derives the format listing, the null-terminated driver list and the driver check from one table,
 * so a row added or removed there changes all three.
 */
#include "tools/import/input_formats.h"

#include <cstring>

namespace {

const InputFormat kInputFormats[] = {
    {"GTiff", "GeoTIFF (.tif; Cloud Optimized GeoTIFF too)"},
    {"VRT", "GDAL virtual raster (.vrt) of these formats"},
    {"PNG", "8- or 16-bit PNG"},
    {"AAIGrid", "Esri ASCII grid (.asc)"},
    {"SRTMHGT", "SRTM .hgt"},
    {"USGSDEM", "USGS ASCII DEM (.dem)"},
    {"XYZ", "gridded ASCII XYZ (.xyz)"},
};

constexpr int kFormatCount = static_cast<int>(sizeof kInputFormats / sizeof kInputFormats[0]);

struct DriverList {
    // One slot more than the table has rows: seven names, then null at index 7 to end the list.
    const char* names[kFormatCount + 1];

    DriverList() {
        for (int index = 0; index < kFormatCount; ++index) {
            names[index] = kInputFormats[index].driver;
        }
        names[kFormatCount] = nullptr;
    }
};

} // namespace

const InputFormat* InputFormats(int* count) {
    *count = kFormatCount;
    return kInputFormats;
}

const char* const* InputDrivers() {
    // Built on the first call and kept until the program exits, so the returned pointer stays
    // valid.
    static const DriverList drivers;
    return drivers.names;
}

bool IsInputDriver(const char* driver) {
    for (const InputFormat& format : kInputFormats) {
        // The match is exact and case-sensitive: "gtiff" is not "GTiff". `driver` must not be
        // null.
        if (std::strcmp(format.driver, driver) == 0) {
            return true;
        }
    }
    return false;
}
