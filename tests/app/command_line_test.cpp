#include "app/command_line.h"
#include "app/configuration.h"
#include "app/elevation_import.h"
#include "app/window_title.h"
#include "media/escaped_text.h"
#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_window.h"

#include "tests/support/captured_diagnostics.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What a stream written by the code under test holds.
std::string Contents(std::FILE* stream) {
    // Writing left the position at the end of the stream, so reading has to start over from the
    // beginning.
    std::rewind(stream);
    std::string text;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int character;
    while ((character = std::fgetc(stream)) != EOF) {
        text += static_cast<char>(character);
    }
    return text;
}

struct Answer {
    bool ends;
    int exitCode;
    std::string out;
    std::string err;
};

Answer AnswerFor(const std::string& commandLine) {
    std::FILE* out = std::tmpfile();
    CapturedDiagnostics diagnostics;
    Answer answer{};
    // No test expects -1, so a run that ends without setting its exit code is caught.
    answer.exitCode = -1;
    answer.ends = AnswerCommandLine(commandLine.c_str(), out, &answer.exitCode);
    answer.out = Contents(out);
    answer.err = diagnostics.Text();
    std::fclose(out);
    return answer;
}

TEST(CommandLine, HelpAndVersionPrintAndEndTheRunWithZero) {
    Answer help = AnswerFor("--help");
    EXPECT_TRUE(help.ends);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: veltra [SCENE-FILE]"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Answer version = AnswerFor("--version");
    EXPECT_TRUE(version.ends);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("veltra ") + VELTRA_VERSION + "\n");
}

TEST(CommandLine, SceneFilesAndAnythingElseGoToTheViewer) {
    TempFolder folder;
    std::string scene = folder.Write("valley.scene", "Valley.raw 512 512 8 Valley.tga\n");
    // Only the exact words end the run: the whole line is a path otherwise, as ever.
    for (const std::string& line : {std::string(""), scene, folder.File("missing.tif"),
                                    std::string("--help me"), std::string("\"--version\"")}) {
        SCOPED_TRACE(line);
        Answer answer = AnswerFor(line);
        EXPECT_FALSE(answer.ends);
        EXPECT_EQ(answer.out + answer.err, "");
    }
}

// --error-box shows the rest of the line in the start-up box, escaped, and ends the run with 1;
// where no box can be shown the text is the "Error:" line instead. Only the option followed by
// a blank does: "--error-boxes" is a scene path as ever.
TEST(CommandLine, ErrorBoxShowsTheTextInTheBoxAndEndsWithOne) {
    struct Case {
        const char* what;
        std::string line;
        bool boxesFail;
        std::vector<std::string> boxes;
        std::string err;
    };
    const std::string refusal = "veltra-import: /home/me/photo.jpg: is not an elevation model";
    const Case cases[] = {
        {"a refusal", "--error-box " + refusal, false, {refusal}, ""},
        {"a control character", "--error-box bell\a here", false, {"bell\\x07 here"}, ""},
        {"no display", "--error-box " + refusal, true, {}, "veltra: Error: " + refusal + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatformScript();
        Script().errorBoxesFail = c.boxesFail;
        Answer answer = AnswerFor(c.line);
        EXPECT_TRUE(answer.ends);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_EQ(answer.out, "");
        EXPECT_EQ(answer.err, c.err);
        EXPECT_EQ(Script().errorBoxes, c.boxes);
    }
    ResetPlatformScript();
    Answer plain = AnswerFor("--error-boxes");
    EXPECT_FALSE(plain.ends);
    EXPECT_TRUE(Script().errorBoxes.empty());
}

// An elevation model is known by its first bytes (or an SRTM tile by its name) and goes to the
// viewer, which imports it (app/elevation_import.h), in place of ending the run.
TEST(CommandLine, ElevationModelsAreKnownByTheirFirstBytesAndGoToTheViewer) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* kind;
    };
    const Case cases[] = {
        {"dem.tif", std::string("II*\0\x08\0\0\0", 8), "a TIFF image"},
        {"big-endian.tiff", std::string("MM\0*\0\0\0\x08", 8), "a TIFF image"},
        {"bigtiff.tif", std::string("II+\0\x08\0\0\0", 8), "a TIFF image"},
        {"volcano.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "a PNG image"},
        {"grid.asc", "  NCOLS 120\nnrows 91\nxllcorner 0\n", "an ASCII grid"},
        {"N45E006.HGT", std::string(64, '\x01'), "an SRTM height file"},
        {"it's here.tif", std::string("II*\0", 4), "a TIFF image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.Write(c.name, c.bytes);
        EXPECT_STREQ(ElevationModelKind(path.c_str()), c.kind);
        Answer answer = AnswerFor(path);
        EXPECT_FALSE(answer.ends);
        EXPECT_EQ(answer.out + answer.err, "");
    }
}

// Without veltra-import beside the viewer, an elevation model is refused as an unreadable scene
// is: one line on standard error, with the command that views it where an importer is
// installed elsewhere, its path quoted for the shell; the box has the designed text, then the
// cause.
TEST(CommandLine, WithoutTheImporterTheLineGivesTheCommandThatViewsTheFileQuotedForTheShell) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* word; // how the file's name ends the printed command
    };
    const Case cases[] = {
        {"plain.tif", "/plain.tif"},
        {"two words.tif", "/two words.tif'"},
        {"it's.tif", "/it'\\''s.tif'"},
        {"bell\a\x1b[2J.tif", "/bell\\x07\\x1b[2J.tif'"},
        {"a C1 CSI \xc2\x9b"
         "2J, Latin-1 \xe9, it's.tif",
         "/a C1 CSI \\xc2\\x9b2J, Latin-1 \\xe9, it\\'s.tif'"},
        {"H\xc3\xb6he.tif", "/H\xc3\xb6he.tif'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        std::string path = folder.Write(c.name, std::string("II*\0", 4));
        std::string title = ImportingTitle(path.c_str());
        EXPECT_EQ(title, "Importing " + EscapedText(c.name) + "...");
        WindowRequest request{"test", title.c_str(), 64, 48, false, {24, 16, true}};
        PlatformWindow* window = PlatformOpenWindow(request, nullptr);
        ASSERT_NE(window, nullptr);
        CapturedDiagnostics diagnostics;
        std::string scene;
        ImportOutcome outcome = ImportElevationModel(window, "", path.c_str(),
                                                     ElevationModelKind(path.c_str()), &scene);
        EXPECT_EQ(window->title, kWindowTitle) << "the viewer's own title again";
        EXPECT_EQ(outcome, ImportOutcome::Refused);
        std::string err = diagnostics.Text();
        EXPECT_EQ(err.rfind("veltra: scene file ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
        std::string ending = std::string(c.word) + "; the default scene is shown\n";
        ASSERT_GE(err.size(), ending.size());
        EXPECT_EQ(err.substr(err.size() - ending.size()), ending) << err;
        EXPECT_NE(err.find("is a TIFF image, not a scene file, and veltra-import, which imports "
                           "it, is not beside the viewer; with veltra-import installed "
                           "elsewhere: veltra-import --view "),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "no raw escape reaches stderr";
        ASSERT_EQ(Script().errorBoxes.size(), 1u);
        std::string box = Script().errorBoxes[0];
        EXPECT_EQ(box.substr(0, box.find('\n')), kCantReadOptionsMessage);
        EXPECT_NE(box.find("\n" + EscapedText(c.name) + " is a TIFF image, not a scene file"),
                  std::string::npos)
            << box;
        EXPECT_TRUE(scene.empty());
    }
}

} // namespace
