#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Hills with a nodata lake, nodata blocks and a NaN scar, large enough that the rows are read
// and blended in two strips of several tasks (1100 source rows into 1023 heightmap rows).
std::string HillsWithVoids(const TempFolder& folder) {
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
    std::string path = folder.File("hills.tif");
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

// Every stage that runs on the team (reading, resampling, void filling, slope survey,
// colouring, draping) gives the same bytes on one thread as on two or fifteen, also when the
// machine has fewer cores than that.
TEST(ImportThreads, TheFilesAreTheSameOnAnyNumberOfThreads) {
    TempFolder inputs;
    std::string hills = HillsWithVoids(inputs);
    std::string photo = Photo(inputs);
    ASSERT_FALSE(hills.empty());
    ASSERT_FALSE(photo.empty());
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {{"computed colouring", {}},
                                     {"draped photo, 8-bit", {"--texture", photo, "--bits", "8"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string heightmap = c.options.empty() ? "hills.r16" : "hills.raw";
        std::vector<std::string> reference;
        for (const char* threads : {"1", "2", "15"}) {
            SCOPED_TRACE(threads);
            TempFolder output;
            // A small texture keeps the sanitized runs quick; its rows still go to the team.
            std::vector<std::string> arguments = {
                hills, "--output", output.Path(), "--threads", threads, "--texture-size", "256"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            ToolRun run = RunImportTool(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            ASSERT_GT(SummaryNumber(run.out, "Nodata filled:"), 0.5) << run.out;
            std::vector<std::string> files = {FileContents(output.File(heightmap)),
                                              FileContents(output.File("hills.tga")),
                                              FileContents(output.File("hills.scene"))};
            ASSERT_FALSE(files[0].empty());
            ASSERT_FALSE(files[1].empty());
            if (reference.empty()) {
                reference = files;
                continue;
            }
            EXPECT_TRUE(files[0] == reference[0]) << "the heightmap differs";
            EXPECT_TRUE(files[1] == reference[1]) << "the texture differs";
            EXPECT_EQ(files[2], reference[2]);
        }
    }
}

} // namespace
