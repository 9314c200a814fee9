// Writes a large synthetic elevation model for the import benchmarks: an Int16 GeoTIFF of
// SIDE x SIDE samples, 30 m apart in UTM zone 32 north, uncompressed in strips. By default its
// ridges, valleys and fine relief come from a sum of waves; with "fractal" its relief is rough,
// with the roughness of mountains: octaves of smooth value noise whose cells are powers of two
// from the whole side down to two samples, each octave's amplitude set by its cell's width alone
// (in proportion to it, a 1/f^2 power spectrum, up to a most amplitude that the wide octaves
// share) and each cell width's lattice the same whatever the side. So every side is one
// terrain, as rough at 30 m on a small map as on a large one: a map is the corner of a larger
// one without the larger one's coarsest octaves. With "voids" the model has holes of nodata
// (-32768, the GeoTIFF NoData tag), one round hole in each block of 256 x 256 samples, of a
// radius from 2 to 40 samples (those up to about 30 are what an import fills). The rows of a
// strip are made on every core.
// Usage: make_large_dem PATH SIDE [fractal] [voids]
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kStripRows = 256;

double WaveHeight(int x, int z) {
    return 1400.0 + 900.0 * std::sin(x / 1500.0) * std::cos(z / 1100.0) +
           350.0 * std::sin((x + 2 * z) / 410.0) + 120.0 * std::sin(x / 97.0) * std::cos(z / 83.0) +
           25.0 * std::sin((3 * x - z) / 13.0);
}

constexpr double kBase = 1200.0;
constexpr double kSampleMetres = 30.0;
// The fine octaves' amplitude per metre of their cell's width: each octave adds about the same
// slope, and together they give the fractal the roughness of mountains between 30 m and about
// 1 km: neighbouring samples differ by about 7 m, samples 480 m apart by about 70 m, as on the
// mountains of the real models that scripts/fetch_sample_dems.sh fetches.
constexpr double kOctaveSlope = 0.13;
// The most any octave adds, in metres: the wide octaves stop growing here, as real relief
// flattens past a few kilometres (samples 7.7 km apart differ by about 200 m on those mountains),
// so the relief stays within the heights' range at the true scale (255 units of 30 m) whatever
// the side.
constexpr double kMostOctaveAmplitude = 200.0;

// An octave's amplitude in metres, set by its cell's width alone, so that it is the same on
// every side.
double OctaveAmplitude(int cell) {
    return std::min(kOctaveSlope * cell * kSampleMetres, kMostOctaveAmplitude);
}

// A lattice value in -1 to 1 from a hash of the point and the octave.
double LatticeValue(std::uint32_t x, std::uint32_t z, std::uint32_t octave) {
    std::uint32_t h = x * 0x8da6b343u ^ z * 0xd8163841u ^ octave * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h) / 2147483647.5 - 1.0;
}

double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Value noise of one octave whose lattice cells are `cell` samples wide.
double Noise(int x, int z, int cell, std::uint32_t octave) {
    int cx = x / cell;
    int cz = z / cell;
    double fx = Smooth(static_cast<double>(x - cx * cell) / cell);
    double fz = Smooth(static_cast<double>(z - cz * cell) / cell);
    auto v = [&](int dx, int dz) {
        return LatticeValue(static_cast<std::uint32_t>(cx + dx),
                            static_cast<std::uint32_t>(cz + dz), octave);
    };
    double north = v(0, 0) + (v(1, 0) - v(0, 0)) * fx;
    double south = v(0, 1) + (v(1, 1) - v(0, 1)) * fx;
    return north + (south - north) * fz;
}

// The octaves' cells: the smallest power of two at least the side, halved down to two samples.
int CoarsestCell(int side) {
    int cell = 2;
    while (cell < side) {
        cell *= 2;
    }
    return cell;
}

double FractalHeight(int x, int z, int coarsestCell) {
    double height = kBase;
    for (int cell = coarsestCell; cell >= 2; cell /= 2) {
        // The lattice is named by the cell's width, so a cell width draws the same values on
        // every side.
        auto octave = static_cast<std::uint32_t>(std::ilogb(cell));
        height += OctaveAmplitude(cell) * Noise(x, z, cell, octave);
    }
    return height;
}

constexpr int kHoleBlock = 256;
constexpr short kNodata = -32768;

// Whether (x, z) lies in the hole of its block: a disc at a place and of a radius hashed from
// the block.
bool InHole(int x, int z) {
    std::uint32_t bx = static_cast<std::uint32_t>(x / kHoleBlock);
    std::uint32_t bz = static_cast<std::uint32_t>(z / kHoleBlock);
    double radius = 2.0 + 38.0 * (LatticeValue(bx, bz, 101) * 0.5 + 0.5);
    double cx =
        bx * kHoleBlock + kHoleBlock * (0.3 + 0.4 * (LatticeValue(bx, bz, 102) * 0.5 + 0.5));
    double cz =
        bz * kHoleBlock + kHoleBlock * (0.3 + 0.4 * (LatticeValue(bx, bz, 103) * 0.5 + 0.5));
    return std::hypot(x - cx, z - cz) < radius;
}

} // namespace

int main(int argc, char** argv) {
    bool fractal = false;
    bool voids = false;
    bool understood = argc >= 3;
    for (int i = 3; i < argc; ++i) {
        fractal = fractal || std::strcmp(argv[i], "fractal") == 0;
        voids = voids || std::strcmp(argv[i], "voids") == 0;
        understood = understood &&
                     (std::strcmp(argv[i], "fractal") == 0 || std::strcmp(argv[i], "voids") == 0);
    }
    if (!understood) {
        std::fprintf(stderr, "Usage: make_large_dem PATH SIDE [fractal] [voids]\n");
        return 1;
    }
    int side = std::atoi(argv[2]);
    int coarsestCell = CoarsestCell(side);
    GDALAllRegister();
    const char* creation[] = {"BIGTIFF=IF_NEEDED", nullptr};
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), argv[1], side, side, 1,
                                      GDT_Int16, const_cast<char**>(creation));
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
    if (voids) {
        GDALSetRasterNoDataValue(band, kNodata);
    }
    std::vector<short> strip(static_cast<std::size_t>(side) * kStripRows);
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool written = true;
    for (int first = 0; first < side && written; first += kStripRows) {
        int rows = std::min(kStripRows, side - first);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int r = t; r < rows; r += threads) {
                    for (int x = 0; x < side; ++x) {
                        double height = fractal ? FractalHeight(x, first + r, coarsestCell)
                                                : WaveHeight(x, first + r);
                        strip[static_cast<std::size_t>(r) * side + x] =
                            voids && InHole(x, first + r) ? kNodata
                                                          : static_cast<short>(std::lround(height));
                    }
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        written = GDALRasterIO(band, GF_Write, 0, first, side, rows, strip.data(), side, rows,
                               GDT_Int16, 0, 0) == CE_None;
    }
    GDALClose(dataset);
    return written ? 0 : 1;
}
