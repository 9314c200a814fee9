/*
 * Runs the scene generator as a separate process and checks it from outside, by its exit code, its
 * error output and the files it leaves. One test runs it twice into different folders and compares
 * the results byte for byte, with the sizes in a table and with the icons of the build. The other
 * gives it bad arguments and paths and looks for the exit code and message of each. Both go
 * through one helper, which needs a scratch folder for the error output.
 */
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RunResult {
    int exitCode;
    std::string errors;
};

// Runs the generator with `arguments`, its error output caught in a file of `scratch`.
RunResult RunGenerator(const TempFolder& scratch, const std::vector<std::string>& arguments) {
    std::string command = Quoted(VELTRA_GENERATOR_PATH);
    for (const std::string& argument : arguments) {
        command += " " + Quoted(argument);
    }
    std::string errorFile = scratch.File("errors.txt");
    // The shell empties errors.txt at the start of each run, so cases that share a scratch folder
    // don't see each other's messages. The run has to end before the file is read below.
    int exitCode = RunShell(command + " 2>" + Quoted(errorFile)).exitCode;
    return {exitCode, FileContents(errorFile)};
}

struct ExpectedFile {
    const char* name;
    // Exact size. For the text files it is sizeof the literal less its closing NUL, so the options
    // line counts 18 bytes.
    std::size_t bytes;
};

// Every file the generator writes, at the size its format gives.
const std::vector<ExpectedFile> kFiles = {
    {"Terrain.raw", 1024 * 1024},
    {"Terrain.tga", 18 + 1024 * 1024 * 3},
    {"Valley.raw", 512 * 512},
    {"Valley.tga", 18 + 512 * 512 * 3},
    {"baseFont.tga", 18 + 256 * 128 * 4},
    {"options.txt", sizeof("800 600 1000 24 0\n") - 1},
    {"valley.scene", sizeof("Valley.raw 512 512 8 Valley.tga\n") - 1},
};

// The second run also has to make its output folder, as the build's first run does, and makes
// the icons too, which leaves the scene's files as they are; its icons are the build's.
TEST(SceneGenerator, TwoRunsWriteTheSameFilesByteForByte) {
    TempFolder first;
    TempFolder second;
    std::string newFolder = second.File("data/nested");
    std::string iconFolder = second.File("icons/nested");
    ASSERT_EQ(RunGenerator(first, {first.Path(), VELTRA_MONO_FONT}).exitCode, 0);
    ASSERT_EQ(RunGenerator(second, {newFolder, VELTRA_MONO_FONT, iconFolder}).exitCode, 0);
    for (const ExpectedFile& file : kFiles) {
        SCOPED_TRACE(file.name);
        std::string bytes = FileContents(first.File(file.name));
        EXPECT_EQ(bytes.size(), file.bytes);
        // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of binary data.
        EXPECT_TRUE(bytes == FileContents(newFolder + "/" + file.name));
    }
    for (const char* icon : {"veltra-48.png", "veltra-256.png"}) {
        SCOPED_TRACE(icon);
        std::string bytes = FileContents(iconFolder + "/" + icon);
        // Two empty strings would pass the comparison below.
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == FileContents(std::string(VELTRA_ICON_FOLDER) + "/" + icon));
    }
}

TEST(SceneGenerator, FailsWithAMessageThatNamesTheProblem) {
    TempFolder scratch;
    // Serves twice: as a font file that holds no font, and as a parent under which no folder can
    // be made.
    std::string plainFile = scratch.Write("plain", "not a folder");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // 2 for a wrong number of arguments, 1 when the work itself fails.
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no arguments", {}, 2, "usage: make_scene_data <output folder> <font file>"},
        {"one argument", {scratch.Path()}, 2, "usage:"},
        {"missing font",
         {scratch.File("out"), scratch.File("none.ttf")},
         1,
         "cannot render the font " + scratch.File("none.ttf")},
        {"not a font", {scratch.File("out"), plainFile}, 1, "cannot render the font"},
        {"output under a file",
         {plainFile + "/data", VELTRA_MONO_FONT},
         1,
         "cannot make " + plainFile + "/data"},
        {"icon folder under a file",
         {scratch.File("out"), VELTRA_MONO_FONT, plainFile + "/icons"},
         1,
         "cannot make " + plainFile + "/icons"},
        {"four arguments",
         {scratch.File("out"), VELTRA_MONO_FONT, scratch.File("icons"), "more"},
         2,
         "usage: make_scene_data <output folder> <font file> [<icon folder>]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = RunGenerator(scratch, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // A part of the output is enough, so "usage:" alone matches the longer line.
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
}

} // namespace
