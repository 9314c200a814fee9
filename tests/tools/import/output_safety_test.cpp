#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Waits up to a generous limit for `path` to hold `bytes` bytes (more than `bytes` when
// `orMore`).
bool WaitForFile(const std::string& path, std::uintmax_t bytes, bool orMore = false) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code missing;
        std::uintmax_t size = std::filesystem::file_size(path, missing);
        if (!missing && (size == bytes || (orMore && size > bytes))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ImportInterrupted, EachEndingSignalWhileWritingLeavesNoFile) {
    // A file's temporary name is taken by a FIFO before the tool starts, so that the tool waits
    // there with an earlier file written: the signal comes while it writes, every time. A
    // single map waits at its texture, its heightmap written; a tiled scene at its scene file,
    // its heights and colours written, and the scratch files of their levels' tiles there.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int side;
        const char* fifo;
        const char* written;
    };
    const Case cases[] = {
        {"a single map", {}, 21, ".scene.tga.", ".scene.r16."},
        {"a tiled scene", {"--tiled"}, 300, ".scene.scene.", ".scene-colours.tif."},
    };
    for (const Case& c : cases) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal));
            TempFolder inputs;
            TempFolder output;
            std::string model = inputs.File("model.tif");
            ASSERT_TRUE(WriteRaster(model, "GTiff", Model(0, c.side, c.side)));
            std::string written;
            std::vector<std::string> scratch;
            ToolLaunch launch;
            launch.beforeStart = [&](pid_t pid) {
                std::string id = std::to_string(pid);
                written = output.File(c.written + id + ".tmp");
                scratch = {output.File(".scene-heights-tiles-0.tif." + id + ".tmp"),
                           output.File(".scene-heights-tiles-1.tif." + id + ".tmp"),
                           output.File(".scene-colours-tiles-0.tif." + id + ".tmp"),
                           output.File(".scene-colours-tiles-1.tif." + id + ".tmp")};
                ASSERT_EQ(mkfifo(output.File(c.fifo + id + ".tmp").c_str(), 0644), 0);
            };
            std::vector<std::string> arguments = {model, "--output", output.Path(), "--name",
                                                  "scene"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            ToolProcess tool(arguments, launch);
            if (c.options.empty()) {
                ASSERT_TRUE(WaitForFile(written, 42u * 42u * 2u)) << written;
            } else {
                ASSERT_TRUE(WaitForFile(written, 0, true)) << written;
                for (const std::string& file : scratch) {
                    ASSERT_TRUE(std::filesystem::exists(file)) << file;
                }
            }
            tool.Signal(signal);
            ToolRun run = tool.WaitForEnd(60000);
            EXPECT_EQ(run.endingSignal, signal) << run.err;
            EXPECT_EQ(FolderContents(output.Path()), std::vector<std::string>{});
        }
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

// The hidden files an import leaves when SIGKILL ends it while it writes are removed by the
// next import into the folder, which says so.
TEST(ImportKilled, TheNextImportRemovesTheTemporaryFilesOfAKilledOne) {
    TempFolder inputs;
    TempFolder output;
    std::string model = WriteModel(inputs);
    std::string heightmap;
    std::string fifo;
    ToolLaunch launch;
    // As in EachEndingSignalWhileWritingLeavesNoFile: the tool waits at the texture, its
    // heightmap written.
    launch.beforeStart = [&](pid_t pid) {
        std::string id = std::to_string(pid);
        heightmap = output.File(".scene.r16." + id + ".tmp");
        fifo = output.File(".scene.tga." + id + ".tmp");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    };
    {
        ToolProcess killed({model, "--output", output.Path(), "--name", "scene"}, launch);
        ASSERT_TRUE(WaitForFile(heightmap, 42u * 42u * 2u)) << heightmap;
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.WaitForEnd(60000).endingSignal, SIGKILL);
    }
    // The FIFO was the test's own.
    std::filesystem::remove(fifo);
    ASSERT_TRUE(std::filesystem::exists(heightmap));

    ToolRun next = RunImportTool({model, "--output", output.Path(), "--name", "scene"});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("veltra-import: " + output.Path() +
                            ": removed 1 temporary file (3.45 KiB) that an import which was "
                            "killed left\n"),
              std::string::npos)
        << next.err;
    std::vector<std::string> names = FolderContents(output.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"baseFont.tga", "options.txt", "scene.r16",
                                               "scene.scene", "scene.tga"}));
}

// Hidden files planted as a killed import leaves them, under the id of a process that runs (the
// test's own, as when an id is used again) but with the import's lock free: the next import
// removes the temporary file, puts a previous file back where its own is missing, removes a
// second name of a file in place, keeps (and says so) the only copy of a replaced one, and
// touches no other hidden file. With the lock held, as by an import that still runs, it
// touches nothing.
TEST(ImportKilled, TheNextImportDealsWithAKilledImportsFilesUnlessItStillRuns) {
    for (bool lockHeld : {false, true}) {
        SCOPED_TRACE(lockHeld ? "the lock held" : "the lock free");
        TempFolder inputs;
        TempFolder folder;
        std::string model = WriteModel(inputs);
        ASSERT_EQ(RunImportTool({model, "--output", folder.Path(), "--name", "scene"}).exitCode, 0);
        std::string id = std::to_string(getpid());
        std::string texture = FileContents(folder.File("scene.tga"));
        std::string temporary = folder.Write(".scene.r16." + id + ".tmp", std::string(5000, 't'));
        // GDAL's overviews of a tiled scene's heights while it builds them.
        std::string overviews =
            folder.Write(".scene.tif." + id + ".tmp.ovr.tmp", std::string(1000, 'o'));
        std::string movedTexture = folder.File(".scene.tga." + id + ".old");
        std::filesystem::rename(folder.File("scene.tga"), movedTexture);
        std::string secondName = folder.File(".scene.scene." + id + ".old");
        std::filesystem::create_hard_link(folder.File("scene.scene"), secondName);
        std::string onlyCopy = folder.Write(".scene.r16." + id + ".old", "previous heights");
        std::string other = folder.Write(".notes." + id + ".tmp", "not an import's");
        std::string lock = folder.File(".veltra-import." + id + ".lock");
        int handle = -1;
        if (lockHeld) {
            ASSERT_EQ(PlatformTakeFileLock(lock, false, &handle), FileLockResult::Taken);
        } else {
            folder.Write(".veltra-import." + id + ".lock", "");
        }
        std::map<std::string, std::string> before = Snapshot(folder.Path());

        ToolRun next = RunImportTool({model, "--output", folder.Path(), "--name", "other"});
        ASSERT_EQ(next.exitCode, 0) << next.err;
        std::map<std::string, std::string> after = Snapshot(folder.Path());
        for (const char* name : {"other.r16", "other.tga", "other.scene"}) {
            EXPECT_EQ(after.erase(name), 1u) << name;
        }
        std::string where = "veltra-import: " + folder.Path() + ": ";
        if (lockHeld) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(next.err.find(where), std::string::npos) << next.err;
            PlatformDropFileLock(handle, lock);
            continue;
        }
        EXPECT_EQ(FileContents(folder.File("scene.tga")), texture);
        for (const std::string& gone : {temporary, overviews, movedTexture, secondName, lock}) {
            EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
        }
        EXPECT_EQ(FileContents(onlyCopy), "previous heights");
        EXPECT_EQ(FileContents(other), "not an import's");
        for (const std::string& line :
             {std::string("removed 2 temporary files (5.86 KiB) that an import which was killed "
                          "left\n"),
              "put back scene.tga, which an import that was killed had left as .scene.tga." + id +
                  ".old\n",
              "kept .scene.r16." + id +
                  ".old, the only copy of the previous scene.r16, which an import that was "
                  "killed had replaced; remove it when it is not needed\n"}) {
            EXPECT_NE(next.err.find(where + line), std::string::npos) << line << next.err;
        }
    }
}

// A signal that arrives while the tool renames its files waits for the last rename; one that
// arrives after it, while the tool holds the signals off in its commit or while it reports,
// lets the tool finish: exit code 0 and the scene reported. The import has helper threads (one
// per core), which must not take the signal in the middle of the commit.
TEST(ImportInterrupted, ASignalAfterTheLastRenameEndsWithTheSceneReported) {
    for (const char* point : {"committing", "renamed", "reporting"}) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(point) + ", " + strsignal(signal));
            TempFolder inputs;
            TempFolder output;
            std::string model = WriteModel(inputs);
            std::string pause = inputs.File("pause");
            ASSERT_EQ(mkfifo(pause.c_str(), 0644), 0);
            ToolLaunch launch;
            launch.environment = {std::string("VELTRA_IMPORT_TEST_PAUSE=") + point + " " + pause};
            ToolProcess tool({model, "--output", output.Path(), "--name", "scene"}, launch);
            // The FIFO opens for writing once the tool has opened it at the pause.
            int fifo = -1;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (fifo < 0 && std::chrono::steady_clock::now() < deadline) {
                fifo = open(pause.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                ToolRun early = fifo < 0 ? tool.WaitForEnd(10) : ToolRun{};
                ASSERT_TRUE(early.exitCode == -1 && early.endingSignal == 0)
                    << "the tool ended before its pause: " << early.err;
            }
            ASSERT_GE(fifo, 0) << "the tool never paused";
            tool.Signal(signal);
            close(fifo);
            ToolRun run = tool.WaitForEnd(60000);
            EXPECT_EQ(run.endingSignal, 0);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.out.find("\nView it: "), std::string::npos) << run.out;
            ImportedScene scene;
            std::string failure;
            EXPECT_TRUE(LoadImportedScene(output.Path(), "scene", &scene, &failure)) << failure;
        }
    }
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
