#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

namespace {

// Every name in `folder` with the bytes of the regular files ("/" for anything else).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderContents(folder)) {
        std::string path = folder + "/" + name;
        files[name] = std::filesystem::is_regular_file(path) ? FileContents(path) : "/";
    }
    return files;
}

// A projected model of `width` x `height` samples 30 m apart whose west column is `west`.
RasterContent Model(int west, int width, int height) {
    return ProjectedModel(
        width, height, 30.0,
        [](int x, int z) { return 300.0 + 80.0 * std::sin(x / 3.0) * std::cos(z / 4.0); }, west);
}

std::string WriteModel(const TempFolder& folder) {
    std::string path = folder.File("model.tif");
    EXPECT_TRUE(WriteRaster(path, "GTiff", Model(0, 21, 21)));
    return path;
}

TEST(ImportReplacement, AFailedRenamePutsThePreviousSceneBack) {
    // A folder in the way of one new file makes its rename fail (for root too), after the
    // files staged before it have been renamed into place.
    struct RenameCase {
        const char* blocked;
        // Run as an ordinary user on read-only files of root's: the kernel's protected hard
        // links refuse the second name, so the previous files are moved aside instead.
        bool unprivileged;
    };
    for (RenameCase c : {RenameCase{"scene.tga", false}, RenameCase{"scene.scene", false},
                         RenameCase{"scene.scene", true}}) {
        SCOPED_TRACE(std::string(c.blocked) + (c.unprivileged ? ", unprivileged" : ""));
        if (c.unprivileged && !WhyNoUnprivilegedRun().empty()) {
            std::cout << "Not run as an ordinary user: " << WhyNoUnprivilegedRun() << "\n";
            continue;
        }
        TempFolder inputs;
        TempFolder folder;
        std::string model = WriteModel(inputs);
        ASSERT_EQ(RunImportTool({model, "--output", folder.Path(), "--name", "scene"}).exitCode, 0);
        std::string inTheWay = folder.File(c.blocked);
        std::filesystem::remove(inTheWay);
        std::filesystem::create_directory(inTheWay);
        if (c.unprivileged) {
            chmod(inputs.Path().c_str(), 0755);
            chmod(folder.Path().c_str(), 0777);
            for (const std::string& name : FolderContents(folder.Path())) {
                chmod(folder.File(name).c_str(), 0444);
            }
        }
        std::map<std::string, std::string> before = Snapshot(folder.Path());

        ToolLaunch launch;
        launch.unprivileged = c.unprivileged;
        ToolRun failed = RunImportTool(
            {model, "--output", folder.Path(), "--name", "scene", "--patches", "30"}, launch);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_NE(failed.err.find("cannot be renamed to " + inTheWay), std::string::npos)
            << failed.err;
        EXPECT_EQ(Snapshot(folder.Path()), before);
    }
}

TEST(ImportReplacement, ASuccessfulImportReplacesEveryFileAndLeavesNoOther) {
    TempFolder inputs;
    TempFolder folder;
    std::string model = WriteModel(inputs);
    ASSERT_EQ(RunImportTool({model, "--output", folder.Path(), "--name", "scene"}).exitCode, 0);
    ASSERT_EQ(
        RunImportTool({model, "--output", folder.Path(), "--name", "scene", "--patches", "30"})
            .exitCode,
        0);
    std::vector<std::string> names = FolderContents(folder.Path());
    std::sort(names.begin(), names.end());
    // The scene's files, and the viewer's own that the first import added.
    EXPECT_EQ(names, (std::vector<std::string>{"baseFont.tga", "options.txt", "scene.r16",
                                               "scene.scene", "scene.tga"}));
    std::string scene = FileContents(folder.File("scene.scene"));
    EXPECT_EQ(scene.substr(0, scene.find('\n') + 1), "scene.r16 122 122 2 scene.tga\n");
    EXPECT_EQ(FileContents(folder.File("scene.r16")).size(), 122u * 122u * 2u);
}

// Waits up to a generous limit for `path` to hold `bytes` bytes.
bool WaitForFile(const std::string& path, std::uintmax_t bytes) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code missing;
        if (std::filesystem::file_size(path, missing) == bytes && !missing) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ImportInterrupted, EachEndingSignalWhileWritingLeavesNoFile) {
    // The texture's temporary name is taken by a FIFO before the tool starts, so that the tool
    // waits there with its heightmap written: the signal comes while it writes, every time.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder inputs;
        TempFolder output;
        std::string model = WriteModel(inputs);
        std::string heightmap;
        ToolLaunch launch;
        launch.beforeStart = [&](pid_t pid) {
            std::string id = std::to_string(pid);
            heightmap = output.File(".scene.r16." + id + ".tmp");
            ASSERT_EQ(mkfifo(output.File(".scene.tga." + id + ".tmp").c_str(), 0644), 0);
        };
        ToolProcess tool({model, "--output", output.Path(), "--name", "scene"}, launch);
        ASSERT_TRUE(WaitForFile(heightmap, 42u * 42u * 2u)) << heightmap;
        tool.Signal(signal);
        ToolRun run = tool.WaitForEnd(60000);
        EXPECT_EQ(run.endingSignal, signal) << run.err;
        EXPECT_EQ(FolderContents(output.Path()), std::vector<std::string>{});
    }
}

TEST(ImportInterrupted, AFileSizeLimitMetWhileWritingLeavesNoFile) {
    TempFolder inputs;
    TempFolder output;
    std::string model = WriteModel(inputs);
    ToolLaunch launch;
    // Less than the 42 x 42 heightmap: its write meets the limit.
    launch.fileSizeLimit = 1000;
    ToolRun run = RunImportTool({model, "--output", output.Path(), "--name", "scene"}, launch);
    EXPECT_EQ(run.endingSignal, SIGXFSZ) << run.err;
    EXPECT_EQ(FolderContents(output.Path()), std::vector<std::string>{});
}

TEST(ImportVrt, AMosaicOfTwoHalvesImportsAsTheWholeModel) {
    TempFolder folder;
    ASSERT_TRUE(WriteRaster(folder.File("whole.tif"), "GTiff", Model(0, 20, 16)));
    ASSERT_TRUE(WriteRaster(folder.File("west.tif"), "GTiff", Model(0, 12, 16)));
    ASSERT_TRUE(WriteRaster(folder.File("east.tif"), "GTiff", Model(12, 8, 16)));
    auto source = [](const char* file, int left, int width) {
        std::string size = "xSize=\"" + std::to_string(width) + "\" ySize=\"16\"/>";
        return std::string("<SimpleSource><SourceFilename relativeToVRT=\"1\">") + file +
               "</SourceFilename><SourceBand>1</SourceBand><SrcRect xOff=\"0\" yOff=\"0\" " + size +
               "<DstRect xOff=\"" + std::to_string(left) + "\" yOff=\"0\" " + size +
               "</SimpleSource>";
    };
    folder.Write("mosaic.vrt",
                 "<VRTDataset rasterXSize=\"20\" rasterYSize=\"16\"><SRS>EPSG:32632</SRS>"
                 "<GeoTransform>400000, 30, 0, 6000000, 0, -30</GeoTransform>"
                 "<VRTRasterBand dataType=\"Float32\" band=\"1\">" +
                     source("west.tif", 0, 12) + source("east.tif", 12, 8) +
                     "</VRTRasterBand></VRTDataset>\n");
    for (const char* name : {"whole.tif", "mosaic.vrt"}) {
        ToolRun run = RunImportTool({folder.File(name), "--output", folder.Path()});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
    }
    EXPECT_EQ(FileContents(folder.File("mosaic.r16")), FileContents(folder.File("whole.r16")));
    EXPECT_EQ(FileContents(folder.File("mosaic.tga")), FileContents(folder.File("whole.tga")));
    EXPECT_FALSE(FileContents(folder.File("mosaic.r16")).empty());
}

} // namespace
