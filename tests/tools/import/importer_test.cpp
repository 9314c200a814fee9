#include "app/scene_file.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"
#include "tools/import/importer.h"

#include <cpl_error.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The importer as a library, called in-process: what Import returns, what it leaves in the
// output folder, and what it tells its progress function.

namespace {

// Gentle Int16 hills, `side` x `side` samples, written as a GeoTIFF.
std::string Hills(const TempFolder& folder, int side) {
    RasterContent raster;
    raster.width = side;
    raster.height = side;
    raster.type = GDT_Int16;
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            raster.values.push_back(
                std::round(300.0 + 200.0 * std::sin(x / 90.0) * std::cos(z / 70.0)));
        }
    }
    std::string path = folder.File("hills.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A GeoTIFF whose header reads but whose samples are cut off.
std::string CutGeoTiff(const TempFolder& folder, const char* name) {
    std::string whole = FileContents(SampleDem("olinda_dem_utm25s.tif"));
    return whole.empty() ? "" : folder.Write(name, whole.substr(0, 30000));
}

ImportOptions OptionsFor(const std::string& input, const std::string& output) {
    ImportOptions options;
    options.input = input;
    options.outputFolder = output;
    options.name = SafeSceneName(input);
    return options;
}

struct ProgressCall {
    std::string stage;
    double fraction;
};

void RecordProgress(void* calls, const char* stage, double fraction) {
    static_cast<std::vector<ProgressCall>*>(calls)->push_back(ProgressCall{stage, fraction});
}

// A successful import returns where the scene went and the summary of what it holds; the
// scene file it names reads back to the summary's settings. Its progress goes through the
// stages in order, each fraction within 0 to 1 and never falling within a stage, the reading
// in several steps (from its start to its end), and ends with the writing done.
TEST(Importer, ReturnsTheScenesPathsAndSummaryAndReportsProgressInOrder) {
    TempFolder inputs;
    TempFolder output;
    ImportOptions options = OptionsFor(Hills(inputs, 1100), output.Path());
    options.patches = 511;
    options.textureSize = 64;
    std::vector<ProgressCall> calls;
    ImportResult result = Import(options, RecordProgress, &calls);
    ASSERT_TRUE(result.imported) << result.refusal.subject << ": " << result.refusal.reason;
    EXPECT_TRUE(result.refusal.reason.empty());

    EXPECT_EQ(result.folder, output.Path());
    EXPECT_EQ(result.heightmapFile, "hills.r16");
    EXPECT_EQ(result.textureFile, "hills.tga");
    EXPECT_EQ(result.sceneFile, "hills.scene");
    EXPECT_EQ(result.scenePath,
              std::filesystem::absolute(output.File("hills.scene")).lexically_normal().string());
    EXPECT_TRUE(std::filesystem::is_regular_file(result.scenePath));
    const ImportSummary& summary = result.summary;
    EXPECT_EQ(summary.input, options.input);
    EXPECT_EQ(summary.inputWidth, 1100);
    EXPECT_EQ(summary.inputHeight, 1100);
    EXPECT_EQ(summary.typeName, "Int16");
    EXPECT_EQ(summary.driver, "GTiff");
    EXPECT_FALSE(summary.georeferenced);
    EXPECT_EQ(summary.statistics.lowest, 100.0);
    EXPECT_EQ(summary.statistics.highest, 500.0);
    EXPECT_EQ(summary.layout.patchesAcross, 511);
    EXPECT_EQ(summary.layout.patchesDown, 511);
    EXPECT_EQ(summary.textureSize, 64);
    EXPECT_GT(summary.exaggeration, 0.0);

    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(output.Path(), "hills", &scene, &failure)) << failure;
    EXPECT_EQ(scene.raw, result.heightmapFile);
    EXPECT_EQ(scene.texture, result.textureFile);
    EXPECT_EQ(scene.width, summary.layout.mapWidth);
    EXPECT_EQ(scene.step, summary.layout.step);
    EXPECT_EQ(scene.textureWidth, summary.textureSize);
    SceneDescription written{result.heightmapFile, scene.width,        scene.height,
                             scene.step,           result.textureFile, scene.settings};
    SceneDescription summarised = written;
    summarised.settings = summary.scene;
    EXPECT_EQ(FormatSceneFile(summarised), FormatSceneFile(written));

    const std::vector<std::string> stages = {"reading", "filling voids", "colouring", "writing"};
    ASSERT_FALSE(calls.empty());
    std::size_t stage = 0;
    double last = 0.0;
    int readingSteps = 0;
    for (const ProgressCall& call : calls) {
        SCOPED_TRACE(call.stage + " " + std::to_string(call.fraction));
        if (call.stage != stages[stage]) {
            ++stage;
            last = 0.0;
            ASSERT_LT(stage, stages.size());
            ASSERT_EQ(call.stage, stages[stage]);
        }
        EXPECT_GE(call.fraction, last);
        EXPECT_LE(call.fraction, 1.0);
        last = call.fraction;
        readingSteps += call.stage == "reading" ? 1 : 0;
    }
    EXPECT_EQ(stage, stages.size() - 1);
    EXPECT_EQ(calls.back().fraction, 1.0);
    EXPECT_GE(readingSteps, 2);
}

// Without a progress function the import runs the same and writes the same scene.
TEST(Importer, RunsWithoutAProgressFunction) {
    TempFolder inputs;
    TempFolder told;
    TempFolder quiet;
    std::string model = Hills(inputs, 40);
    std::vector<ProgressCall> calls;
    ASSERT_TRUE(Import(OptionsFor(model, told.Path()), RecordProgress, &calls).imported);
    ImportResult result = Import(OptionsFor(model, quiet.Path()));
    ASSERT_TRUE(result.imported) << result.refusal.reason;
    EXPECT_EQ(FileContents(quiet.File("hills.scene")), FileContents(told.File("hills.scene")));
    EXPECT_EQ(FileContents(quiet.File("hills.r16")), FileContents(told.File("hills.r16")));
}

// A refused import returns the file at fault and the reason, and leaves nothing behind: no
// file in the output folder, and no output folder when the import was to make it. Where a
// GDAL call failed the reason goes on with what GDAL said, escaped for the terminal; where
// none did, the reason is the importer's alone, with nothing GDAL said earlier.
TEST(Importer, ARefusalSaysWhyWithGdalsReasonAndLeavesNothingBehind) {
    struct RefusalCase {
        const char* name;
        // The input, the texture ("" for none), given the inputs' folder.
        std::string (*input)(const TempFolder&);
        std::string (*texture)(const TempFolder&);
        // The subject: the input or the texture.
        bool textureAtFault;
        // How the reason begins, and what must follow it ("" when the reason is exactly the
        // beginning).
        const char* reason;
        const char* gdalSays;
    };
    const RefusalCase cases[] = {
        {"NotARaster", [](const TempFolder& in) { return in.Write("notes.tif", "just words\n"); },
         nullptr, false,
         "is not a raster that GDAL reads: ", "not recognized as a supported file format"},
        {"SamplesCutOff", [](const TempFolder& in) { return CutGeoTiff(in, "cut.tif"); }, nullptr,
         false, "cannot be read past row ", "cut.tif"},
        {"TextureCutOff", [](const TempFolder& in) { return Hills(in, 40); },
         [](const TempFolder& in) { return CutGeoTiff(in, "photo.tif"); }, true,
         "cannot be read: ", "photo.tif"},
        {"NameWithAnEscape",
         [](const TempFolder& in) { return in.Write("red\x1b[31m.tif", "just words\n"); }, nullptr,
         false, "is not a raster that GDAL reads: ", "red\\x1b[31m.tif"},
        // GDAL had failed on the cut file's samples just before, in the same process.
        {"NotGdalsFault",
         [](const TempFolder& in) {
             CutGeoTiff(in, "cut.tif");
             Import(OptionsFor(in.File("cut.tif"), in.File("elsewhere")));
             return in.Write("flat.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\n"
                                         "cellsize 1\nNODATA_value -1\n-1 -1\n-1 -1\n");
         },
         nullptr, false, "holds only nodata (no valid height)", ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder inputs;
        TempFolder output;
        ImportOptions options = OptionsFor(c.input(inputs), output.File("new"));
        ASSERT_FALSE(options.input.empty());
        if (c.texture != nullptr) {
            options.textureImage = c.texture(inputs);
        }
        std::vector<ProgressCall> calls;
        ImportResult result = Import(options, RecordProgress, &calls);
        EXPECT_FALSE(result.imported);
        EXPECT_EQ(result.refusal.subject, c.textureAtFault ? options.textureImage : options.input);
        const std::string& reason = result.refusal.reason;
        if (*c.gdalSays == '\0') {
            EXPECT_EQ(reason, c.reason);
        } else {
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
            EXPECT_NE(reason.find(c.gdalSays, std::strlen(c.reason)), std::string::npos) << reason;
        }
        for (char character : reason) {
            EXPECT_GE(static_cast<unsigned char>(character), 0x20) << reason;
        }
        EXPECT_TRUE(result.scenePath.empty());
        EXPECT_TRUE(FolderContents(output.Path()).empty());
    }
}

std::vector<std::string> handedMessages;

void HandOnMessage(CPLErr, CPLErrorNum, const char* message) {
    handedMessages.push_back(message);
}

// GDAL's messages during an import go to no handler of the caller's; afterwards the caller's
// handler is back and gets them again.
TEST(Importer, KeepsGdalQuietAndGivesTheCallersHandlerBack) {
    TempFolder inputs;
    TempFolder output;
    handedMessages.clear();
    CPLErrorHandler previous = CPLSetErrorHandler(HandOnMessage);
    ImportResult result =
        Import(OptionsFor(inputs.Write("notes.tif", "just words\n"), output.Path()));
    CPLError(CE_Failure, CPLE_AppDefined, "after the import");
    CPLSetErrorHandler(previous);
    EXPECT_FALSE(result.imported);
    EXPECT_NE(result.refusal.reason.find("not recognized"), std::string::npos);
    EXPECT_EQ(handedMessages, std::vector<std::string>{"after the import"});
}

} // namespace
