// Writes a large synthetic elevation model for the import benchmark: an Int16 GeoTIFF of
// SIDE x SIDE samples, 30 m apart in UTM zone 32 north, with ridges, valleys and fine relief
// from a sum of waves. Usage: make_large_dem PATH SIDE
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kStripRows = 256;

double Height(int x, int z) {
    return 1400.0 + 900.0 * std::sin(x / 1500.0) * std::cos(z / 1100.0) +
           350.0 * std::sin((x + 2 * z) / 410.0) + 120.0 * std::sin(x / 97.0) * std::cos(z / 83.0) +
           25.0 * std::sin((3 * x - z) / 13.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make_large_dem PATH SIDE\n");
        return 1;
    }
    int side = std::atoi(argv[2]);
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), argv[1], side, side, 1, GDT_Int16, nullptr);
    if (dataset == nullptr || side < 2) {
        std::fprintf(stderr, "make_large_dem: %s: cannot be created\n", argv[1]);
        return 1;
    }
    double transform[6] = {300000.0, 30.0, 0.0, 5300000.0, 0.0, -30.0};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH reference = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(reference, 32632);
    GDALSetSpatialRef(dataset, reference);
    OSRDestroySpatialReference(reference);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    std::vector<short> strip(static_cast<std::size_t>(side) * kStripRows);
    bool written = true;
    for (int first = 0; first < side && written; first += kStripRows) {
        int rows = std::min(kStripRows, side - first);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < side; ++x) {
                strip[static_cast<std::size_t>(r) * side + x] =
                    static_cast<short>(std::lround(Height(x, first + r)));
            }
        }
        written = GDALRasterIO(band, GF_Write, 0, first, side, rows, strip.data(), side, rows,
                               GDT_Int16, 0, 0) == CE_None;
    }
    GDALClose(dataset);
    return written ? 0 : 1;
}
