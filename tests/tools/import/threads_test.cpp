#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Hills with a nodata lake, nodata blocks and a NaN scar, large enough that the rows are read
// in several tasks (1100 source rows into 1023 heightmap rows), stored with `creationOptions`
// (strips of one row by default).
std::string HillsWithVoids(const TempFolder& folder, const char* name = "hills.tif",
                           const std::vector<std::string>& creationOptions = {}) {
    constexpr double kNoData = -9999.0;
    RasterContent raster = ProjectedModel(1100, 1100, 30.0, [](int x, int z) {
        double lake = std::hypot(x - 400.0, z - 700.0);
        if (lake < 40.0 || ((x / 30) % 9 == 4 && (z / 30) % 9 == 4)) {
            return kNoData;
        }
        if (x > 800 && x < 812 && z > 100 && z < 600) {
            return static_cast<double>(NAN);
        }
        return 800.0 + 400.0 * std::sin(x / 170.0) * std::cos(z / 130.0) +
               30.0 * std::sin((x + 3 * z) / 11.0);
    });
    raster.hasNodata = true;
    raster.nodata = kNoData;
    raster.creationOptions = creationOptions;
    std::string path = folder.File(name);
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A grey photo to drape, not georeferenced, so it is stretched over the model.
std::string Photo(const TempFolder& folder) {
    RasterContent raster;
    raster.width = 700;
    raster.height = 500;
    raster.type = GDT_Byte;
    for (int z = 0; z < raster.height; ++z) {
        for (int x = 0; x < raster.width; ++x) {
            raster.values.push_back((x * 7 + z * 13 + x * z / 50) % 256);
        }
    }
    std::string path = folder.File("photo.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// The heightmap, the texture and (when there) the scene file of an import, the same as those of
// the first import compared, kept in `reference`.
void ExpectTheFirstFiles(const std::vector<std::string>& files,
                         std::vector<std::string>* reference) {
    if (reference->empty()) {
        *reference = files;
        return;
    }
    EXPECT_TRUE(files[0] == (*reference)[0]) << "the heightmap differs";
    EXPECT_TRUE(files[1] == (*reference)[1]) << "the texture differs";
    for (std::size_t i = 2; i < files.size(); ++i) {
        EXPECT_EQ(files[i], (*reference)[i]);
    }
}

// Every stage that runs on the team (reading, resampling, void filling, slope survey,
// colouring, draping, a tiled scene's pass and its pyramids' compression) gives the same bytes
// on one thread as on two or fifteen, also when the machine has fewer cores than that.
TEST(ImportThreads, TheFilesAreTheSameOnAnyNumberOfThreads) {
    TempFolder inputs;
    std::string hills = HillsWithVoids(inputs);
    std::string photo = Photo(inputs);
    ASSERT_FALSE(hills.empty());
    ASSERT_FALSE(photo.empty());
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* heightmap;
        const char* texture;
    };
    // Each fills the voids that data surrounds, a tiled scene strip by strip.
    const std::vector<Case> cases = {
        {"computed colouring", {}, "hills.r16", "hills.tga"},
        {"draped photo, 8-bit", {"--texture", photo, "--bits", "8"}, "hills.raw", "hills.tga"},
        {"tiled scene", {"--tiled"}, "hills.tif", "hills-colours.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool tiled = c.options == std::vector<std::string>{"--tiled"};
        std::vector<std::string> reference;
        for (const char* threads : {"1", "2", "15"}) {
            SCOPED_TRACE(threads);
            TempFolder output;
            // A small texture keeps the sanitized runs quick; its rows still go to the team.
            std::vector<std::string> arguments = {hills, "--output", output.Path(), "--threads",
                                                  threads};
            if (!tiled) {
                arguments.insert(arguments.end(), {"--texture-size", "256"});
            }
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            ToolRun run = RunImportTool(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_GT(SummaryNumber(run.out, "Voids:"), 0.5) << run.out;
            std::vector<std::string> files = {FileContents(output.File(c.heightmap)),
                                              FileContents(output.File(c.texture)),
                                              FileContents(output.File("hills.scene"))};
            ASSERT_FALSE(files[0].empty());
            ASSERT_FALSE(files[1].empty());
            ExpectTheFirstFiles(files, &reference);
        }
    }
}

// The files follow the samples, not how the file stores them: the same hills in strips of one
// row, in tiles narrower than a row (each row's blend carried from tile to tile) whose rows of
// tiles end inside a heightmap row (added to by two tasks), compressed or not, and in one
// strip taller than a task reads (read in windows of rows) give the same bytes, on one thread
// and on fifteen.
TEST(ImportThreads, TheFilesAreTheSameHoweverTheInputStoresItsSamples) {
    TempFolder inputs;
    struct Layout {
        const char* name;
        std::vector<std::string> creationOptions;
    };
    const std::vector<Layout> layouts = {
        {"strips of one row", {}},
        {"DEFLATE tiles of 64 x 48",
         {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=48", "COMPRESS=DEFLATE"}},
        {"tiles of 256 x 256", {"TILED=YES"}},
        {"strips of 7 rows", {"BLOCKYSIZE=7"}},
        {"one strip of 1100 rows", {"BLOCKYSIZE=1100"}},
    };
    std::vector<std::string> reference;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::string input = HillsWithVoids(inputs, "hills.tif", layout.creationOptions);
        ASSERT_FALSE(input.empty());
        for (const char* threads : {"1", "15"}) {
            SCOPED_TRACE(threads);
            TempFolder output;
            ToolRun run = RunImportTool(
                {input, "--output", output.Path(), "--threads", threads, "--texture-size", "256"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::vector<std::string> files = {FileContents(output.File("hills.r16")),
                                              FileContents(output.File("hills.tga"))};
            ASSERT_FALSE(files[0].empty());
            ExpectTheFirstFiles(files, &reference);
        }
    }
}

} // namespace
