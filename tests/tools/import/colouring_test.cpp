#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A cone from `base` up to `peak` (input units) over a 41 x 41 raster. Georeferenced in
// degrees around `latitude` (samples 0.01 degrees apart, about 1.1 km) when `latitude` is
// given, else plain samples.
RasterContent Cone(double base, double peak, const double* latitude) {
    RasterContent raster;
    raster.width = 41;
    raster.height = 41;
    raster.type = GDT_Float32;
    if (latitude != nullptr) {
        raster.epsg = 4326;
        double transform[6] = {10.0, 0.01, 0.0, *latitude + 0.2, 0.0, -0.01};
        std::copy(transform, transform + 6, raster.geoTransform);
    }
    for (int z = 0; z < 41; ++z) {
        for (int x = 0; x < 41; ++x) {
            double share = std::max(0.0, 1.0 - std::hypot(x - 20.0, z - 20.0) / 20.0);
            raster.values.push_back(base + (peak - base) * share);
        }
    }
    return raster;
}

// Texels white enough to be snow: bright and grey, brighter than any tint or rock.
int SnowTexels(const ImportedScene& scene) {
    int snow = 0;
    for (std::size_t at = 0; at + 2 < scene.texels.size(); at += scene.textureChannels) {
        int red = scene.texels[at];
        int green = scene.texels[at + 1];
        int blue = scene.texels[at + 2];
        snow += std::min({red, green, blue}) >= 215 ? 1 : 0;
    }
    return snow;
}

// Texels of the rock colour's hue: grey, neither green nor tan.
int RockTexels(const ImportedScene& scene) {
    int rock = 0;
    for (std::size_t at = 0; at + 2 < scene.texels.size(); at += scene.textureChannels) {
        int red = scene.texels[at];
        int green = scene.texels[at + 1];
        int blue = scene.texels[at + 2];
        bool grey = std::max({red, green, blue}) - std::min({red, green, blue}) <= 16;
        rock += grey && std::min({red, green, blue}) < 215 ? 1 : 0;
    }
    return rock;
}

// Snow by the real elevation where the heights are metres above sea level: a snow line of
// about 5000 m in the tropics that falls towards the poles, never on a low hill; where the
// unit is not known, only on a mountain-sized relief. Gentle slopes are never rock.
TEST(ImportColours, SnowLiesAboveTheSnowLineOfTheLatitude) {
    const double equator = 0.0;
    const double alps = 46.0;
    const double north = 60.0;
    struct Case {
        const char* name;
        double base;
        double peak;
        const double* latitude;
        std::vector<std::string> options;
        bool snow;
    };
    const std::vector<Case> cases = {
        {"tropics, 4400 m", 3000.0, 4400.0, &equator, {}, false},
        {"tropics, 5800 m", 3000.0, 5800.0, &equator, {}, true},
        {"Alps, 3500 m", 1500.0, 3500.0, &alps, {}, true},
        {"Alps, 2000 m", 500.0, 2000.0, &alps, {}, false},
        {"a 196 m hill at 60 degrees", 120.0, 196.0, &north, {}, false},
        {"a 196-unit hill, unit unknown", 0.0, 196.0, nullptr, {}, false},
        {"a 3000-unit relief, unit unknown", 0.0, 3000.0, nullptr, {}, true},
        {"3000 m said to be metres, latitude unknown",
         0.0,
         3000.0,
         nullptr,
         {"--units", "metres"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string input = folder.File("cone.tif");
        ASSERT_TRUE(WriteRaster(input, "GTiff", Cone(c.base, c.peak, c.latitude)));
        std::vector<std::string> arguments = {input, "--output", folder.Path()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolRun run = RunImportTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ImportedScene scene;
        std::string failure;
        ASSERT_TRUE(LoadImportedScene(folder.Path(), "cone", &scene, &failure)) << failure;
        int snow = SnowTexels(scene);
        if (c.snow) {
            EXPECT_GT(snow, 0);
        } else {
            EXPECT_EQ(snow, 0);
        }
        if (c.latitude != nullptr && c.peak < 2400.0) {
            // Slopes of a few degrees on the ground, however much the scene exaggerates them;
            // up there the tint itself turns grey.
            EXPECT_EQ(RockTexels(scene), 0);
        }
    }
}

// A small model's coast as the viewer shows it: a 120 x 91 model in metres around the equator
// whose heights rise along a slanted line through sea level gets a texture of at least 1024
// texels a side, and wherever a fine grid of points over the mesh sees water against land
// wrongly (the texel under the point against the model's heights at the point, interpolated
// bilinearly, which for heights along a line is the line itself), the point lies within one
// texel of 1024 along the longer side from the coast.
TEST(ImportColours, ASmallModelsCoastIsSmoothToATexelOf1024) {
    constexpr int kWidth = 120;
    constexpr int kHeight = 91;
    // Metres a sample across and down: the coast runs slanted through the middle.
    constexpr double kRiseAcross = 40.0;
    constexpr double kRiseDown = 25.0;
    RasterContent raster = RasterOf(kWidth, kHeight, GDT_Float32, [&](int column, int row) {
        return kRiseAcross * (column - 60.0) + kRiseDown * (row - 45.0);
    });
    raster.epsg = 4326;
    double transform[6] = {10.0, 0.01, 0.0, 0.45, 0.0, -0.01};
    std::copy(transform, transform + 6, raster.geoTransform);
    TempFolder folder;
    std::string input = folder.File("coast.tif");
    ASSERT_TRUE(WriteRaster(input, "GTiff", raster));
    ToolRun run = RunImportTool({input, "--output", folder.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(folder.Path(), "coast", &scene, &failure)) << failure;
    int size = scene.textureWidth;
    EXPECT_GE(size, 1024);
    // The model's height at world (x, z), its sample centres spread over the mesh as the
    // importer lays them (sample k of n covers k / n to (k + 1) / n of the extent).
    double across = kRiseAcross * kWidth / (scene.ExtentX() + 1);
    double down = kRiseDown * kHeight / (scene.ExtentZ() + 1);
    auto heightAt = [&](double x, double z) {
        double column = (x + 0.5) * kWidth / (scene.ExtentX() + 1) - 0.5;
        double row = (z + 0.5) * kHeight / (scene.ExtentZ() + 1) - 0.5;
        return kRiseAcross * (column - 60.0) + kRiseDown * (row - 45.0);
    };
    double texelOf1024 = std::max(scene.ExtentX(), scene.ExtentZ()) / 1024.0;
    constexpr int kPoints = 2048;
    int water = 0;
    int land = 0;
    double farthestWrong = 0.0;
    for (int j = 0; j < kPoints; ++j) {
        double z = (j + 0.5) / kPoints * scene.ExtentZ();
        int row = std::min(size - 1, static_cast<int>((1.0 - z / scene.ExtentZ()) * size));
        for (int i = 0; i < kPoints; ++i) {
            double x = (i + 0.5) / kPoints * scene.ExtentX();
            int column = std::min(size - 1, static_cast<int>(x / scene.ExtentX() * size));
            const std::uint8_t* texel =
                &scene.texels[(static_cast<std::size_t>(row) * size + column) * 3];
            bool shownWater = texel[0] == 54 && texel[1] == 104 && texel[2] == 168;
            double height = heightAt(x, z);
            water += shownWater ? 1 : 0;
            land += shownWater ? 0 : 1;
            if (shownWater != (height <= 0.0)) {
                farthestWrong =
                    std::max(farthestWrong, std::fabs(height) / std::hypot(across, down));
            }
        }
    }
    EXPECT_GT(water, kPoints * kPoints / 4);
    EXPECT_GT(land, kPoints * kPoints / 4);
    EXPECT_LE(farthestWrong, texelOf1024) << "world units from the coast";
}

// A palette image of `width` x `height` Byte samples, `indexAt(column, row)` each, with
// `colours` as its palette (none: the fixture's 256 from blue to red).
RasterContent PaletteImage(int width, int height, const std::vector<std::array<short, 3>>& colours,
                           const std::function<int(int, int)>& indexAt) {
    RasterContent image = RasterOf(width, height, GDT_Byte, indexAt);
    image.palette = true;
    image.paletteColours = colours;
    return image;
}

// A cone imported into `folder` with `texture` draped over it, the texture `size` texels a
// side, as the viewer reads it; no texels when the import fails.
ImportedScene DrapedCone(const TempFolder& folder, const std::string& texture, int size) {
    std::string input = folder.File("cone.tif");
    EXPECT_TRUE(WriteRaster(input, "GTiff", Cone(0.0, 100.0, nullptr)));
    ToolRun run = RunImportTool({input, "--output", folder.Path(), "--texture", texture,
                                 "--texture-size", std::to_string(size)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    EXPECT_TRUE(LoadImportedScene(folder.Path(), "cone", &scene, &failure)) << failure;
    return scene;
}

// A palette image draped over a cone shows its palette's colours, not its indices: a palette is
// looked up before the image is shrunk to the texture, since an average of indices is no colour.
TEST(DrapedTexture, APaletteImageDrapesInItsColours) {
    const std::array<short, 3> red = {255, 0, 0};
    const std::array<short, 3> blue = {0, 0, 255};
    struct Case {
        const char* name;
        int width;
        std::vector<std::array<short, 3>> colours;
        // The index of the image's column.
        int (*indexAt)(int column, int row);
        // The colour of every texel along the west and along the east edge, within `tolerance`.
        std::array<int, 3> west;
        std::array<int, 3> east;
        int tolerance;
    };
    const Case cases[] = {
        {"all red", 8, {red}, [](int, int) { return 0; }, {255, 0, 0}, {255, 0, 0}, 0},
        {"red west, blue east",
         16,
         {red, blue},
         [](int column, int) { return column < 8 ? 0 : 1; },
         {255, 0, 0},
         {0, 0, 255},
         0},
        // About 30 columns to a window pixel: each holds red and blue alike within a column.
        {"red and blue columns in turn, shrunk",
         1024,
         {red, blue},
         [](int column, int) { return column % 2; },
         {128, 0, 128},
         {128, 0, 128},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string texture = folder.File("palette.png");
        ASSERT_TRUE(WriteRaster(texture, "PNG", PaletteImage(c.width, 8, c.colours, c.indexAt)));
        ImportedScene scene = DrapedCone(folder, texture, 16);
        ASSERT_EQ(scene.textureWidth, 16);
        for (int column : {0, 15}) {
            const std::array<int, 3>& expected = column == 0 ? c.west : c.east;
            int largest = 0;
            std::string shown;
            for (int row = 0; row < 16; ++row) {
                const std::uint8_t* texel =
                    &scene.texels[(static_cast<std::size_t>(row) * 16 + column) *
                                  scene.textureChannels];
                for (int channel = 0; channel < 3; ++channel) {
                    largest = std::max(largest, std::abs(texel[channel] - expected[channel]));
                }
                shown += " " + std::to_string(texel[0]) + "," + std::to_string(texel[1]) + "," +
                         std::to_string(texel[2]);
            }
            EXPECT_LE(largest, c.tolerance) << "column " << column << ":" << shown;
        }
    }
}

// A model whose west half is nodata is cropped to its east half, and a draped image shows
// there what lies over that half: georeferenced, the image at the ground's place; stretched
// over the model otherwise, the east half of the image. Red west, blue east.
TEST(DrapedTexture, ACroppedModelTakesItsOwnPartOfTheImage) {
    constexpr double kVoid = -9999.0;
    for (bool georeferenced : {true, false}) {
        SCOPED_TRACE(georeferenced ? "georeferenced" : "stretched");
        TempFolder folder;
        RasterContent model = ProjectedModel(
            40, 20, 30.0, [](int x, int z) { return x < 20 ? kVoid : 100.0 + x + z; });
        model.hasNodata = true;
        model.nodata = kVoid;
        std::string input = folder.File("half.tif");
        ASSERT_TRUE(WriteRaster(input, "GTiff", model));
        RasterContent photo =
            RasterOf(40, 20, GDT_Byte, [](int x, int) { return x < 20 ? 255 : 0; });
        photo.bands = 3;
        photo.rgb = true;
        if (georeferenced) {
            photo.epsg = model.epsg;
            std::copy(model.geoTransform, model.geoTransform + 6, photo.geoTransform);
        }
        // Band b holds the values plus 10 b: red 255, 265, 275 (clipped) west; 0, 10, 20 east.
        std::string texture = folder.File(georeferenced ? "photo.tif" : "photo.png");
        ASSERT_TRUE(WriteRaster(texture, georeferenced ? "GTiff" : "PNG", photo));
        ToolRun run = RunImportTool(
            {input, "--output", folder.Path(), "--texture", texture, "--texture-size", "16"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Cropped: to the valid data's 20 x 20 samples, from column 20"),
                  std::string::npos)
            << run.out;
        ImportedScene scene;
        std::string failure;
        ASSERT_TRUE(LoadImportedScene(folder.Path(), "half", &scene, &failure)) << failure;
        int reddest = 0;
        for (std::size_t at = 0; at < scene.texels.size(); at += scene.textureChannels) {
            reddest = std::max<int>(reddest, scene.texels[at]);
        }
        EXPECT_LE(reddest, 16);
    }
}

// A palette image drapes as the same picture in red, green and blue bands does (GDAL's own
// expansion of it, averaged by GDAL), shrunk by a ratio that is no whole number.
TEST(DrapedTexture, APaletteImageDrapesAsItsExpansionIntoColourBands) {
    TempFolder folder;
    std::string palette = folder.File("palette.png");
    ASSERT_TRUE(WriteRaster(palette, "PNG", PaletteImage(200, 150, {}, [](int column, int row) {
                                return (column / 3 + row / 2) % 256;
                            })));
    std::string expanded = folder.File("expanded.png");
    GDALDatasetH source = GDALOpen(palette.c_str(), GA_ReadOnly);
    ASSERT_NE(source, nullptr);
    const char* words[] = {"-of", "PNG", "-expand", "rgb", nullptr};
    GDALTranslateOptions* translation = GDALTranslateOptionsNew(const_cast<char**>(words), nullptr);
    GDALDatasetH copy = GDALTranslate(expanded.c_str(), source, translation, nullptr);
    GDALTranslateOptionsFree(translation);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(GDALGetRasterCount(copy), 3);
    GDALClose(copy);
    GDALClose(source);
    std::vector<std::uint8_t> fromPalette = DrapedCone(folder, palette, 32).texels;
    ASSERT_FALSE(fromPalette.empty());
    EXPECT_EQ(DrapedCone(folder, expanded, 32).texels, fromPalette);
}

} // namespace
