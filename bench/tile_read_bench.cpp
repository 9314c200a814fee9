// How long a tiled scene's tile takes to read and decompress from its COG pair (heights DEFLATE
// with the predictor, colours JPEG at quality 90, 256 x 256 tiles, as veltra-import writes
// them), through the viewer's own libtiff source, on 1 to 8 threads at once: the time a tile
// takes a thread and the tiles a second of all of them, the median of five passes, each of
// which reads every finest tile four times.

#include "bench/samples.h"
#include "terrain/tile_source.h"
#include "tests/support/temp_folder.h"

#include <cpl_string.h>
#include <gdal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 4096;
constexpr int kReadsOfEachTile = 4;

// A smooth terrain with detail at several scales, as compressible as real heights.
double Height(int x, int y) {
    double height = 0;
    for (int octave = 0; octave < 6; ++octave) {
        double scale = std::pow(2.0, octave) / 700.0;
        height += std::sin(x * scale * 1.3 + octave) * std::cos(y * scale + 2 * octave) /
                  std::pow(2.0, octave);
    }
    return 20000 + 9000 * height;
}

void WriteCog(const std::string& path, int bands, GDALDataType type, const char* compression) {
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("MEM"), "", kSide, kSide, bands, type, nullptr);
    std::vector<double> row(kSide);
    for (int band = 1; band <= bands; ++band) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                double height = Height(x, y);
                row[x] = bands == 1 ? height : std::fmod(height / (40.0 * band), 256.0);
            }
            if (GDALRasterIO(GDALGetRasterBand(raster, band), GF_Write, 0, y, kSide, 1, row.data(),
                             kSide, 1, GDT_Float64, 0, 0) != CE_None) {
                std::fprintf(stderr, "%s\n", CPLGetLastErrorMsg());
            }
        }
    }
    CPLStringList options;
    options.AddString("BLOCKSIZE=256");
    options.AddString((std::string("COMPRESS=") + compression).c_str());
    options.AddString(bands == 1 ? "PREDICTOR=YES" : "QUALITY=90");
    options.AddString("RESAMPLING=AVERAGE");
    GDALClose(GDALCreateCopy(GDALGetDriverByName("COG"), path.c_str(), raster, FALSE,
                             options.List(), nullptr, nullptr));
    GDALClose(raster);
}

// Seconds for `threads` threads to read every finest tile kReadsOfEachTile times between them.
double ReadAllTiles(const TileSource& source, int threads) {
    int across = source.shape.TilesAcross(0);
    int tiles = kReadsOfEachTile * across * source.shape.TilesDown(0);
    std::atomic<int> next{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> readers;
    for (int thread = 0; thread < threads; ++thread) {
        readers.emplace_back([&] {
            std::size_t samples = 256 * 256;
            TileData tile;
            tile.heights.resize(samples);
            tile.rgb.resize(source.hasColours ? 3 * samples : 0);
            std::string why;
            for (int index = next++; index < tiles; index = next++) {
                int place = index / kReadsOfEachTile;
                if (!source.read(source.state, {0, place % across, place / across}, &tile, &why)) {
                    std::fprintf(stderr, "%s\n", why.c_str());
                }
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    GDALAllRegister();
    TempFolder folder;
    WriteCog(folder.File("h.tif"), 1, GDT_UInt16, "DEFLATE");
    WriteCog(folder.File("c.tif"), 3, GDT_Byte, "JPEG");
    const char* kinds[] = {"heights alone", "heights and colours"};
    for (int kind = 0; kind < 2; ++kind) {
        TileSource source;
        std::string why;
        if (!OpenTiffTileSource(folder.File("h.tif").c_str(),
                                kind == 0 ? "" : folder.File("c.tif").c_str(), &source, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        int tiles = kReadsOfEachTile * source.shape.TilesAcross(0) * source.shape.TilesDown(0);
        std::printf("### Tile reading: %s, %d reads of 256 x 256 tiles\n\n| threads | ms a tile | "
                    "tiles a second | "
                    "against one thread |\n|---|---|---|---|\n",
                    kinds[kind], tiles);
        double oneThread = 0;
        for (int threads : {1, 2, 3, 4, 6, 8}) {
            Samples seconds;
            for (int pass = 0; pass < 5; ++pass) {
                seconds.Add(ReadAllTiles(source, threads));
            }
            double rate = tiles / seconds.Median();
            oneThread = threads == 1 ? rate : oneThread;
            std::printf("| %d | %.2f | %.0f | %.2fx |\n", threads,
                        1000.0 * seconds.Median() * threads / tiles, rate, rate / oneThread);
        }
        std::printf("\n");
        CloseTileSource(&source);
    }
    return 0;
}
