#include "terrain/patch_grid.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// One array of an .npz archive (read through GDAL's zip file system): its shape and its
// little-endian samples as doubles.
struct NpyArray {
    int rows = 1;
    int columns = 1;
    std::vector<double> values;
};

bool ReadNpy(const std::string& archive, const std::string& member, NpyArray* array) {
    // Braces let the archive have a name that does not end in .zip.
    std::string path = "/vsizip/{" + archive + "}/" + member;
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::vector<char> bytes;
    char chunk[65536];
    for (std::size_t read; (read = VSIFReadL(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    VSIFCloseL(file);
    // Magic, version 1.0, a 16-bit header length, then a Python dict ending in a newline.
    if (bytes.size() < 10 || std::memcmp(bytes.data(), "\x93NUMPY\x01\x00", 8) != 0) {
        return false;
    }
    std::size_t headerLength =
        static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    std::string header(bytes.data() + 10, headerLength);
    std::size_t data = 10 + headerLength;
    bool isShort = header.find("'<i2'") != std::string::npos;
    std::sscanf(header.c_str() + header.find("'shape': (") + 10, "%d, %d", &array->rows,
                &array->columns);
    std::size_t count = header.find("'shape': ()") != std::string::npos
                            ? 1
                            : static_cast<std::size_t>(array->rows) * array->columns;
    for (std::size_t i = 0; i < count; ++i) {
        if (isShort) {
            std::int16_t value;
            std::memcpy(&value, bytes.data() + data + 2 * i, 2);
            array->values.push_back(value);
        } else {
            double value;
            std::memcpy(&value, bytes.data() + data + 8 * i, 8);
            array->values.push_back(value);
        }
    }
    return true;
}

// The fault-scarp model as a geographic Int16 GeoTIFF, row 0 its northern edge.
std::string JacksboroGeoTiff(const TempFolder& folder) {
    std::string archive = SampleDem("jacksboro_fault_dem.npz");
    NpyArray elevation, xmin, ymin, ymax, dx, dy;
    if (!ReadNpy(archive, "elevation.npy", &elevation) || !ReadNpy(archive, "xmin.npy", &xmin) ||
        !ReadNpy(archive, "ymin.npy", &ymin) || !ReadNpy(archive, "ymax.npy", &ymax) ||
        !ReadNpy(archive, "dx.npy", &dx) || !ReadNpy(archive, "dy.npy", &dy)) {
        return "";
    }
    RasterContent raster;
    raster.width = elevation.columns;
    raster.height = elevation.rows;
    raster.type = GDT_Int16;
    raster.values = elevation.values;
    raster.epsg = 4326;
    double north = std::fmax(ymin.values[0], ymax.values[0]);
    double transform[6] = {xmin.values[0], dx.values[0], 0.0, north, 0.0, -dy.values[0]};
    std::copy(transform, transform + 6, raster.geoTransform);
    std::string path = folder.File("jacksboro_fault_dem.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// The archive as the README's step writes it, an Esri ASCII grid in degrees
// (scripts/jacksboro_grid.sh).
std::string JacksboroGrid(const TempFolder& folder) {
    std::string grid = folder.File("jacksboro_fault_dem.asc");
    CommandResult converted =
        RunShell(Quoted(VELTRA_SOURCE_DIR "/scripts/jacksboro_grid.sh") + " " +
                 Quoted(SampleDem("jacksboro_fault_dem.npz")) + " " + Quoted(grid) + " 2>&1");
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    return converted.exitCode == 0 ? grid : "";
}

struct SampleCase {
    const char* name;
    std::function<std::string(const TempFolder&)> source;
    int width;
    int height;
    // Samples along the longer side on the ground.
    int longSamples;
};

void PrintTo(const SampleCase& sample, std::ostream* out) {
    *out << sample.name;
}

class SampleDemImport : public ::testing::TestWithParam<SampleCase> {};

// The smallest window of the band that holds its valid samples: left, top, width, height.
std::array<int, 4> ValidWindow(const Band& band) {
    int left = band.width;
    int top = band.height;
    int right = -1;
    int bottom = -1;
    for (int z = 0; z < band.height; ++z) {
        for (int x = 0; x < band.width; ++x) {
            if (!std::isnan(band.At(x, z))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, z);
                bottom = std::max(bottom, z);
            }
        }
    }
    return {left, top, right + 1 - left, bottom + 1 - top};
}

// The mesh's heights against the source resampled here, the map covering the source's valid
// window: each covered sample's centre taken back to the source (sample k of n covers the
// window's k / n to (k + 1) / n) and blended bilinearly; nodata is left out. `part` limits the
// comparison to the north-west corner.
double CorrelationWithSource(const ImportedScene& scene, const Band& source, double part) {
    int demWidth = scene.ExtentX() + 1;
    int demHeight = scene.ExtentZ() + 1;
    auto [left, top, width, height] = ValidWindow(source);
    std::vector<double> imported;
    std::vector<double> expected;
    for (int z = 0; z < demHeight * part; ++z) {
        for (int x = 0; x < demWidth * part; ++x) {
            double column = left + (x + 0.5) * width / demWidth - 0.5;
            double row = top + (z + 0.5) * height / demHeight - 0.5;
            float height = source.Bilinear(column, row);
            if (!std::isnan(height)) {
                imported.push_back(scene.HeightAt(x, z));
                expected.push_back(height);
            }
        }
    }
    return imported.size() < 16 ? 0.0 : Correlation(imported, expected);
}

TEST_P(SampleDemImport, CoversTheMeshInPlaceAndLoadsInTheViewer) {
    TempFolder folder;
    std::string source = GetParam().source(folder);
    ASSERT_FALSE(source.empty());
    TempFolder output;
    ToolRun run = RunImportTool({source, "--output", output.Path(), "--name", "sample"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.out.find(std::to_string(GetParam().width) + " x " + std::to_string(GetParam().height)),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("veltra sample.scene"), std::string::npos) << run.out;

    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(output.Path(), "sample", &scene, &failure)) << failure;
    EXPECT_EQ(scene.raw, "sample.r16");
    EXPECT_EQ(scene.texture, "sample.tga");
    EXPECT_EQ(scene.step, 2);
    // The longer side keeps about the source's own number of samples.
    int longer = std::max(scene.ExtentX(), scene.ExtentZ()) + 1;
    EXPECT_LE(std::abs(longer - GetParam().longSamples), 1);

    // The samples the mesh never reads repeat the nearest edge of the covered region.
    int mismatches = 0;
    for (int z = 0; z < scene.height; ++z) {
        for (int x = 0; x < scene.width; ++x) {
            double edge =
                scene.HeightAt(std::min(x, scene.ExtentX()), std::min(z, scene.ExtentZ()));
            mismatches += scene.HeightAt(x, z) != edge ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);

    Band band;
    ASSERT_TRUE(ReadBand(source, &band));
    EXPECT_GT(CorrelationWithSource(scene, band, 1.0), 0.98);
    EXPECT_GT(CorrelationWithSource(scene, band, 0.3), 0.95);

    // A square power-of-two texture of at least the mesh's size and at least 1024.
    int textureAtLeast = std::max(longer - 1, 1024);
    EXPECT_EQ(scene.textureWidth, scene.textureHeight);
    EXPECT_EQ(scene.textureChannels, 3);
    EXPECT_GE(scene.textureWidth, textureAtLeast);
    EXPECT_LT(scene.textureWidth / 2, textureAtLeast);

    // The speed crosses the longer side in 20 s and follows the height; no reference grid.
    const SceneSettings& settings = scene.settings;
    ASSERT_TRUE(settings.speed);
    EXPECT_NEAR(*settings.speed * 20.0f, static_cast<float>(longer - 1), 1e-4f * (longer - 1));
    EXPECT_EQ(settings.speedFollowsHeight, true);
    EXPECT_EQ(settings.grid, false);
}

std::string Installed(const char* name) {
    return SampleDem(name);
}

INSTANTIATE_TEST_SUITE_P(
    RealModels, SampleDemImport,
    ::testing::Values(
        SampleCase{"elev", [](const TempFolder&) { return Installed("elev.tif"); }, 95, 90, 90},
        SampleCase{"olinda", [](const TempFolder&) { return Installed("olinda_dem_utm25s.tif"); },
                   111, 111, 111},
        SampleCase{"jacksboro", JacksboroGeoTiff, 403, 344, 344},
        SampleCase{"jacksboro_grid", JacksboroGrid, 403, 344, 344}),
    [](const auto& info) { return std::string(info.param.name); });

// A texture image of `width` x `height` grey samples made by `shade` from the map position of
// each sample's centre (or its sample position when `epsg` is 0).
std::string WriteShadedImage(const TempFolder& folder, const char* name, int width, int height,
                             int epsg, const double* transform,
                             const std::function<double(double, double)>& shade) {
    double g[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    if (transform != nullptr) {
        std::copy(transform, transform + 6, g);
    }
    RasterContent raster = RasterOf(width, height, GDT_Byte, [&](int column, int row) {
        double x = g[0] + (column + 0.5) * g[1];
        double y = g[3] + (row + 0.5) * g[5];
        return epsg != 0 ? shade(x, y) : shade(column + 0.5, row + 0.5);
    });
    raster.epsg = epsg;
    std::copy(g, g + 6, raster.geoTransform);
    std::string path = folder.File(name);
    return WriteRaster(path, epsg != 0 ? "GTiff" : "PNG", raster) ? path : "";
}

// Whether the model holds nodata within two samples of (column, row).
bool NearNodata(const Band& model, double column, double row) {
    for (int z = static_cast<int>(row) - 2; z <= static_cast<int>(row) + 2; ++z) {
        for (int x = static_cast<int>(column) - 2; x <= static_cast<int>(column) + 2; ++x) {
            if (x >= 0 && z >= 0 && x < model.width && z < model.height &&
                std::isnan(model.At(x, z))) {
                return true;
            }
        }
    }
    return false;
}

// The largest difference between the texture and `expected` of the model position (column and
// row in the model's samples, sample centres at k + 0.5) under each texel, as the viewer
// stretches the texture over the mesh, which covers the model's valid window. Texels near the
// model's nodata (grey where they blend it) are left out; at least a third of the texels are
// compared.
int LargestTexelError(const ImportedScene& scene, const Band& model,
                      const std::function<double(double, double)>& expected) {
    auto [left, top, width, height] = ValidWindow(model);
    int size = scene.textureWidth;
    int largest = 0;
    int compared = 0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double x = TexelCentreX(scene.ExtentX(), column, size);
            double z = TexelCentreZ(scene.ExtentZ(), row, size);
            double sourceColumn = left + (x + 0.5) * width / (scene.ExtentX() + 1);
            double sourceRow = top + (z + 0.5) * height / (scene.ExtentZ() + 1);
            if (NearNodata(model, sourceColumn, sourceRow)) {
                continue;
            }
            ++compared;
            int texel = scene.texels[(static_cast<std::size_t>(row) * size + column) * 3];
            int error =
                static_cast<int>(std::lround(std::fabs(texel - expected(sourceColumn, sourceRow))));
            largest = std::max(largest, error);
        }
    }
    EXPECT_GE(compared, size * size / 3);
    return largest;
}

TEST(DrapedTexture, GeoreferencedImageIsCutToTheModelAndAligned) {
    TempFolder folder;
    std::string dem = SampleDem("olinda_dem_utm25s.tif");
    Band band;
    ASSERT_TRUE(ReadBand(dem, &band));
    const double* g = band.geoTransform;
    // A finer image reaching 2 km beyond the model on every side.
    double transform[6] = {g[0] - 2000.0, 30.0, 0.0, g[3] + 2000.0, 0.0, -30.0};
    int side = static_cast<int>((band.width * g[1] + 4000.0) / 30.0);
    auto shade = [](double x, double y) {
        return 128.0 + 100.0 * std::sin(x / 1700.0) * std::cos(y / 1300.0);
    };
    std::string image = WriteShadedImage(folder, "photo.tif", side, side, 32725, transform, shade);
    ASSERT_FALSE(image.empty());
    ToolRun run =
        RunImportTool({dem, "--output", folder.Path(), "--name", "draped", "--texture", image});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(folder.Path(), "draped", &scene, &failure)) << failure;
    int error = LargestTexelError(scene, band, [&](double column, double row) {
        return shade(g[0] + column * g[1], g[3] + row * g[5]);
    });
    EXPECT_LE(error, 4);
}

TEST(DrapedTexture, GeoreferencedImageElsewhereIsRefused) {
    TempFolder folder;
    std::string dem = SampleDem("olinda_dem_utm25s.tif");
    Band band;
    ASSERT_TRUE(ReadBand(dem, &band));
    // 100 km east of the model.
    double transform[6] = {
        band.geoTransform[0] + 100000.0, 30.0, 0.0, band.geoTransform[3], 0.0, -30.0};
    std::string image = WriteShadedImage(folder, "elsewhere.tif", 64, 64, 32725, transform,
                                         [](double, double) { return 90.0; });
    TempFolder output;
    ToolRun run = RunImportTool({dem, "--output", output.Path(), "--texture", image});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(image + ": does not overlap the elevation model"), std::string::npos)
        << run.err;
    EXPECT_TRUE(FolderContents(output.Path()).empty());
}

TEST(DrapedTexture, PlainImageIsStretchedOverTheModel) {
    TempFolder folder;
    std::string dem = SampleDem("elev.tif");
    auto shade = [](double column, double row) { return 10.0 + 2.0 * column + 2.0 * row; };
    std::string image = WriteShadedImage(folder, "painting.png", 64, 48, 0, nullptr, shade);
    ASSERT_FALSE(image.empty());
    ToolRun run =
        RunImportTool({dem, "--output", folder.Path(), "--name", "painted", "--texture", image});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(folder.Path(), "painted", &scene, &failure)) << failure;
    // Model positions scaled to the image's samples; the edges hold the outermost centres.
    Band band;
    ASSERT_TRUE(ReadBand(dem, &band));
    int error = LargestTexelError(scene, band, [&](double column, double row) {
        return shade(std::clamp(column * 64 / band.width, 0.5, 63.5),
                     std::clamp(row * 48 / band.height, 0.5, 47.5));
    });
    EXPECT_LE(error, 2);
}

} // namespace
