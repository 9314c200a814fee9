/*
 * Supplies one test landscape in many elevation file formats. Each case pairs a name with a writer
 * and the extra options its file needs; the writer puts its file into the folder it is given and
 * returns the path. The writers sample the same Shape through one grid layout, so heights can be
 * compared across formats once the 8-bit cases' scale of 0.25 is allowed for. GDAL writes the
 * raster formats, while the raw, HGT and VRT files are composed by hand as bytes or text.
 */
#include "tests/tools/import/format_cases.h"

#include "tests/tools/import/import_fixtures.h"

#include <algorithm>
#include <ostream>

namespace {

// An asymmetric landscape over the unit square (east along the first coordinate, south along
// the second): a high plateau in the north-west, a middle block in the east, low ground
// elsewhere. A flip, a turn or a swap of the axes moves one of them.
double Shape(double east, double south) {
    // On the 60 x 40 grid this takes columns 0 to 17 and rows 0 to 11: the centre of column 17
    // lies at 17.5 / 60 = 0.292, that of column 18 at 0.308.
    if (east < 0.3 && south < 0.3) {
        return 1000.0;
    }
    // On the 60 x 40 grid, columns 39 to 53 and rows 16 to 27. The block touches no border and
    // lies off both centre lines' mirror images of itself and of the plateau.
    if (east > 0.65 && east < 0.9 && south > 0.4 && south < 0.7) {
        return 500.0;
    }
    return 100.0;
}

// Row by row from the north, west to east within a row, `width` * `height` values in all.
std::vector<double> ShapeSamples(int width, int height, double scale) {
    std::vector<double> values;
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            // The half steps sample at cell centres, so grids of different sizes show the same
            // landscape without a shift.
            values.push_back(Shape((x + 0.5) / width, (z + 0.5) / height) * scale);
        }
    }
    return values;
}

// Unequal sides make swapped axes show. The raw cases' "60x40" option and the VRT's text repeat
// these numbers and must change with them.
constexpr int kWidth = 60;
constexpr int kHeight = 40;

// Returns the written file's path, or an empty string when WriteRaster fails.
std::string WriteGdal(const TempFolder& folder, const char* name, const char* driver,
                      GDALDataType type, double scale, bool georeferenced) {
    RasterContent raster;
    raster.width = kWidth;
    raster.height = kHeight;
    raster.type = type;
    raster.values = ShapeSamples(kWidth, kHeight, scale);
    if (georeferenced) {
        raster.epsg = 32632;
        // In GDAL's order: west edge, column step, row skew, north edge, column skew, row step.
        // The negative last step makes rows run south; the grid covers 1800 x 1200 m.
        double transform[6] = {500000.0, 30.0, 0.0, 5000000.0, 0.0, -30.0};
        std::copy(transform, transform + 6, raster.geoTransform);
    }
    std::string path = folder.File(name);
    return WriteRaster(path, driver, raster) ? path : "";
}

// The same landscape in a GeoTIFF stored south row first, its geotransform going north.
std::string WriteSouthUp(const TempFolder& folder) {
    RasterContent raster;
    raster.width = kWidth;
    raster.height = kHeight;
    raster.type = GDT_Int16;
    std::vector<double> northFirst = ShapeSamples(kWidth, kHeight, 1.0);
    for (int row = kHeight - 1; row >= 0; --row) {
        // Appends whole rows, so only north and south swap: the first one copied is row 39,
        // samples 2340 to 2399.
        raster.values.insert(raster.values.end(), northFirst.begin() + row * kWidth,
                             northFirst.begin() + (row + 1) * kWidth);
    }
    raster.epsg = 32632;
    // The origin is the south edge, 5000000 - 30 * 40 = 4998800, and the row step is positive, so
    // the file covers the same ground as WriteGdal's.
    double transform[6] = {500000.0, 30.0, 0.0, 5000000.0 - 30.0 * kHeight, 0.0, 30.0};
    std::copy(transform, transform + 6, raster.geoTransform);
    std::string path = folder.File("south.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// Headless samples, 8-bit or 16-bit in the given byte order.
std::string WriteRaw(const TempFolder& folder, const char* name, int bytes, bool bigEndian) {
    std::string data;
    // A byte cannot hold 1000; a quarter of each height, 250, 125 and 25, fits and is still a
    // whole number.
    for (double value : ShapeSamples(kWidth, kHeight, bytes == 1 ? 0.25 : 1.0)) {
        int sample = static_cast<int>(value);
        if (bytes == 1) {
            data += static_cast<char>(sample);
        } else {
            char low = static_cast<char>(sample & 0xFF);
            // 1000 is 0x03E8: low byte E8, high byte 03, stored as 03 E8 when big-endian.
            char high = static_cast<char>(sample >> 8);
            data += bigEndian ? std::string{high, low} : std::string{low, high};
        }
    }
    return folder.Write(name, data);
}

// One degree of SRTM at 3 seconds: 1201 x 1201 big-endian Int16, with voids (-32768) in the
// low ground that must not pull the lowest height down.
std::string WriteHgt(const TempFolder& folder) {
    constexpr int kSide = 1201;
    std::string data;
    data.reserve(kSide * kSide * 2);
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            // Voids come in blocks of 40 x 40 samples along diagonals, one block in nine.
            // Comparing with 100.0 exactly is sound because Shape returns that very literal, and
            // it keeps the plateau and the middle block whole.
            bool isVoid =
                (x / 40 + z / 40) % 9 == 4 && Shape((x + 0.5) / kSide, (z + 0.5) / kSide) == 100.0;
            int sample =
                isVoid ? -32768 : static_cast<int>(Shape((x + 0.5) / kSide, (z + 0.5) / kSide));
            // High byte first; a void becomes 80 00.
            data += static_cast<char>((sample >> 8) & 0xFF);
            data += static_cast<char>(sample & 0xFF);
        }
    }
    // HGT files carry no header: GDAL takes the tile's south-west corner from the name, here 45 N,
    // 6 E.
    return folder.Write("N45E006.hgt", data);
}

// A VRT over the landscape's GeoTIFF, a source the importer's formats allow.
std::string WriteVrtOfGeoTiff(const TempFolder& folder) {
    WriteGdal(folder, "s.tif", "GTiff", GDT_Int16, 1.0, true);
    // The source is named relative to the VRT, so both files must lie in the same folder. Size,
    // reference system and geotransform repeat those WriteGdal gives s.tif.
    return folder.Write("s.vrt", "<VRTDataset rasterXSize=\"60\" rasterYSize=\"40\">"
                                 "<SRS>EPSG:32632</SRS>"
                                 "<GeoTransform>500000, 30, 0, 5000000, 0, -30</GeoTransform>"
                                 "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                                 "<SourceFilename relativeToVRT=\"1\">s.tif</SourceFilename>"
                                 "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
                                 "</VRTDataset>\n");
}

} // namespace

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

const std::vector<FormatCase>& FormatCases() {
    // Built on the first call and kept until the program ends, so references to the cases stay
    // valid between calls.
    static const std::vector<FormatCase> cases = {
        FormatCase{"GeoTiffInt16",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.tif", "GTiff", GDT_Int16, 1.0, true);
                   },
                   {}},
        FormatCase{"GeoTiffUInt16",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.tif", "GTiff", GDT_UInt16, 1.0, true);
                   },
                   {}},
        FormatCase{"GeoTiffInt32",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.tif", "GTiff", GDT_Int32, 1.0, true);
                   },
                   {}},
        FormatCase{"GeoTiffFloat32",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.tif", "GTiff", GDT_Float32, 1.0, true);
                   },
                   {}},
        FormatCase{"GeoTiffSouthUp", WriteSouthUp, {}},
        FormatCase{"EsriAsciiGrid",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.asc", "AAIGrid", GDT_Int32, 1.0, true);
                   },
                   {}},
        FormatCase{
            "Png8",
            [](const TempFolder& f) { return WriteGdal(f, "s.png", "PNG", GDT_Byte, 0.25, false); },
            {}},
        FormatCase{"Png16",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.png", "PNG", GDT_UInt16, 1.0, false);
                   },
                   {}},
        FormatCase{"SrtmHgtWithVoids", WriteHgt, {"--patches", "40"}},
        FormatCase{"VrtOfAGeoTiff", WriteVrtOfGeoTiff, {}},
        FormatCase{
            "GriddedXyz",
            [](const TempFolder& f) { return WriteGdal(f, "s.xyz", "XYZ", GDT_Int16, 1.0, true); },
            {}},
        FormatCase{"UsgsAsciiDem",
                   [](const TempFolder& f) {
                       return WriteGdal(f, "s.dem", "USGSDEM", GDT_Int16, 1.0, true);
                   },
                   {}},
        FormatCase{"Raw8",
                   [](const TempFolder& f) { return WriteRaw(f, "s.raw", 1, false); },
                   {"--raw", "60x40"}},
        FormatCase{"Raw16Little",
                   [](const TempFolder& f) { return WriteRaw(f, "s.r16", 2, false); },
                   {"--raw", "60x40"}},
        FormatCase{"Raw16Big",
                   [](const TempFolder& f) { return WriteRaw(f, "s.r16", 2, true); },
                   {"--raw", "60x40", "--byte-order", "big"}}};
    return cases;
}
