/*
 * Runs the whole program on the scripted platform with chosen files in a temporary folder and
 * checks what it tells the user when a file is refused or questionable. A test lays out files from
 * `FileSpec` entries with `MakeFile`, then `DiagnosticsOfRun` resets the process-wide state,
 * starts the program in that folder, closes it after one frame and returns the captured
 * diagnostics lines. The message boxes of the same run stay behind in `Script()`, so a test must
 * read them before the next run resets the script. The first test pins the lines and the first
 * line of each box, the second a platform that can show no box, the third the full box text and
 * its owner.
 */
#include "app/win_main.h"
#include "platform/scripted/platform_script.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Compared as a box's whole first line, and expected where the options file can't be opened at
// all: in the cases below, when it is absent or a FIFO.
const std::string kCantOpen = "Can't Open Options file, reverting to defaults.";
// Expected in two situations: an options file that opens but does not start with a number, and a
// scene file that is refused. The text alone therefore doesn't tell which file was at fault; the
// diagnostics line does.
const std::string kCantRead = "Can't Read Options File, reverting to defaults.";

// A square image file, `side` pixels each way. Image type 2 is uncompressed true colour in the TGA
// format; a case passes 10, the run-length compressed kind, to have the texture refused. The
// layout must be filled in before the last line, because the amount of pixel data is worked out
// from it.
std::string Tga(std::uint16_t side, std::uint8_t imageType = 2) {
    TgaLayout layout;
    layout.width = side;
    layout.height = side;
    layout.imageType = imageType;
    return TgaFile(layout, PatternBytes(TgaPixelBytes(layout)));
}

// A whole run on the scripted platform as `Script()` stands after `prepare`: start-up in
// `folder` with `commandLine`, one frame, then the window is closed. Returns the diagnostics
// lines the program wrote.
std::vector<std::string> DiagnosticsOfRun(const TempFolder& folder, const char* commandLine,
                                          void (*prepare)() = nullptr) {
    // Both resets come before `prepare`, which changes the script: run the other way round, its
    // changes would be lost. They also keep boxes and settings of an earlier run out of this one.
    ResetPlatformScript();
    ResetAppGlobals();
    // The close message is tied to the first buffer swap, which is what ends the message loop
    // after one frame. It is set before `prepare` runs, so a `prepare` function could still
    // replace it.
    Script().messagesAtSwap = {{1, WindowMessage{nullptr, MessageKind::Close, 0, 0, 0}}};
    if (prepare != nullptr) {
        prepare();
    }
    // Declared outside the inner block, so that it is still capturing while the program runs and
    // can be read once the stay in the working folder is over.
    CapturedDiagnostics diagnostics;
    {
        // The program is given bare names such as options.txt, which resolve against the working
        // folder. That is why the expected lines show names without the temporary folder's path.
        InWorkingFolder work(folder.Path());
        // A refused file doesn't fail the program: each run here, whatever its files, is expected
        // to fall back, draw its frame and exit with 0.
        EXPECT_EQ(ProgramMain(commandLine), 0);
    }
    return diagnostics.Lines();
}

// One entry to create in a case's folder. The contents are a `std::string` rather than a C string
// because heightmaps, images and the binary options file may hold zero bytes.
struct FileSpec {
    std::string name;
    std::string bytes; // "<fifo>" makes a FIFO, "<folder>" a folder
};

// The fatal assertions need a `void` function and leave only this one: after a failure here the
// calling test is marked failed but still goes on to run the program.
void MakeFile(const TempFolder& folder, const FileSpec& file) {
    if (file.bytes == "<fifo>") {
        // Opening a FIFO for reading normally waits until a writer appears, and none ever does
        // here. A loader that opened it without looking at its type first would hang the test
        // instead of failing it.
        ASSERT_EQ(mkfifo(folder.File(file.name).c_str(), 0644), 0);
    } else if (file.bytes == "<folder>") {
        ASSERT_EQ(mkdir(folder.File(file.name).c_str(), 0755), 0);
    } else {
        folder.Write(file.name, file.bytes);
    }
}

// The boxes of a run: the designed ones, then a heightmap's box where its line says that no
// terrain is drawn and a texture's box where its line refuses it, in that order, as the run
// loads them after the options and the scene.
std::vector<std::string> WithTerrainBoxes(std::vector<std::string> boxes,
                                          const std::vector<std::string>& lines) {
    // Tells whether some line has the given beginning and ending. An empty `end` matches any
    // ending, so then the beginning alone decides.
    auto said = [&](const char* start, const char* end) {
        for (const std::string& line : lines) {
            std::string ending(end);
            // `rfind` from position 0 can match only at the very start, which makes it a prefix
            // test. The size check must stay ahead of `compare`: for a line shorter than the
            // ending the unsigned subtraction would wrap round and `compare` would throw.
            if (line.rfind(start, 0) == 0 && line.size() >= ending.size() &&
                line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
                return true;
            }
        }
        return false;
    };
    // The ending matters because some heightmap lines are only warnings. With a mesh step of 1 or
    // 5 the line also starts this way but doesn't end in "no terrain is drawn", so no box is
    // expected.
    if (said("veltra: heightmap \"", "; no terrain is drawn")) {
        boxes.push_back("Can't Read Heightmap File, drawing no terrain.");
    }
    // The texture lines in these cases are all refusals, so the beginning is enough. A font image
    // line adds no box, which is why it isn't looked for here.
    if (said("veltra: texture \"", "")) {
        boxes.push_back("Can't Read Texture File, drawing the terrain plain.");
    }
    return boxes;
}

// Every refusal at start-up, and every mesh step that spoils the terrain, is one diagnostics
// line naming the file and the cause; the designed boxes stay as they were, and a refused
// heightmap or texture adds its own box (WithTerrainBoxes). A FIFO
// in any file's place is refused without blocking the start-up.
TEST(StartUpMessages, NameTheFileAndTheCauseOnStandardError) {
    // 64 x 64 = 4096 one-byte samples. Written twice it makes the 8192 bytes a 16-bit map of that
    // size needs, and written once it is the 16-bit map that is too short. Both bytes of a 16-bit
    // sample are then equal, so byte order plays no part.
    const std::string map64(64 * 64, '\x10');
    // Accepted without a message. The third number is the view depth, which later cases replace
    // with 1, 2, 33554432 and 100000000 to test its limits.
    const FileSpec options{"options.txt", "320 240 1000 24 0"};
    const FileSpec texture{"T.tga", Tga(4)};
    // 16 is a power of two, as a font image's sides must be; the case with a side of 6 shows the
    // refusal.
    const FileSpec font{"baseFont.tga", Tga(16)};
    // `lines` is the complete expected output in order, so an empty list demands silence. `boxes`
    // holds only the options and scene boxes, since those for heightmap and texture are derived
    // from `lines`. `commandLine` is a bare pointer, so the string behind it must outlive the
    // table.
    struct Case {
        const char* what;
        std::vector<FileSpec> files;
        const char* commandLine;
        std::vector<std::string> lines;
        std::vector<std::string> boxes;
    };
    // One character more than the 4095 a path may have. Declared before `cases`, which keeps a
    // pointer into it.
    const std::string longPath(4096, 'a');
    // A message quotes only the first 300 characters of such a long name, followed by three dots.
    const std::string longPathShown = longPath.substr(0, 300) + "...";
    // A refused scene brings two more lines, because the default scene's Terrain.raw and
    // Terrain.tga aren't in the folder either. The width 4294967297 is 2^32 + 1, which would
    // become 1 if cut to 32 bits. The moved near plane is 100000000 / 33554432 = 2.98. The literal
    // split after \x9b keeps the digits 31 from being read as part of the hex escape.
    const std::vector<Case> cases = {
        {"a scene that loads says nothing",
         {options, texture, font, {"Map.raw", map64}, {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {},
         {}},
        {"missing heightmap, texture and font image",
         {options, {"s", "Nope.raw 64 64 4 None.tga"}},
         "s",
         {"veltra: heightmap \"Nope.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"None.tga\": does not exist",
          "veltra: font image \"baseFont.tga\": does not exist"},
         {}},
        {"a FIFO as heightmap and as texture",
         {options,
          font,
          {"Fifo.raw", "<fifo>"},
          {"Fifo.tga", "<fifo>"},
          {"s", "Fifo.raw 64 64 4 Fifo.tga"}},
         "s",
         {"veltra: heightmap \"Fifo.raw\": is a FIFO, not a regular file; no terrain is drawn",
          "veltra: texture \"Fifo.tga\": is a FIFO, not a regular file"},
         {}},
        {"a heightmap shorter than its size, a folder as texture",
         {options,
          font,
          {"Short.raw", std::string(1000, '\x10')},
          {"Dir.tga", "<folder>"},
          {"s", "Short.raw 64 32 4 Dir.tga"}},
         "s",
         {"veltra: heightmap \"Short.raw\": holds 1000 bytes, fewer than its 64 x 32 = 2048 "
          "samples; no terrain is drawn",
          "veltra: texture \"Dir.tga\": is a folder, not a file"},
         {}},
        {"a 16-bit heightmap that loads says nothing",
         {options, texture, font, {"Map.r16", map64 + map64}, {"s", "Map.r16 64 64 4 T.tga"}},
         "s",
         {},
         {}},
        {"a 16-bit heightmap of one byte a sample",
         {options, texture, font, {"Map.r16", map64}, {"s", "Map.r16 64 64 4 T.tga"}},
         "s",
         {"veltra: heightmap \"Map.r16\": holds 4096 bytes, fewer than its 64 x 64 = 4096 "
          "samples of 2 bytes (8192 bytes); no terrain is drawn"},
         {}},
        {"a step of 1, a run-length compressed texture",
         {options,
          font,
          {"Map.raw", map64},
          {"Rle.tga", Tga(4, 10)},
          {"s", "Map.raw 64 64 1 Rle.tga"}},
         "s",
         {"veltra: heightmap \"Map.raw\": a mesh step of 1 collapses every patch to a point: "
          "nothing is drawn (the step must be even and at least 2)",
          "veltra: texture \"Rle.tga\": is run-length compressed (image type 10); only "
          "uncompressed TGA files are read"},
         {}},
        {"an odd step, a texture of another format",
         {options, font, {"Map.raw", map64}, {"T.png", Tga(4)}, {"s", "Map.raw 64 64 5 T.png"}},
         "s",
         {"veltra: heightmap \"Map.raw\": an odd mesh step leaves gaps between the patches (the "
          "step must be even and at least 2)",
          "veltra: texture \"T.png\": is neither a BMP nor a TGA file by its name (it must end "
          "in bmp or tga)"},
         {}},
        {"a map too small for one patch, a font image of no power-of-two size",
         {options,
          texture,
          {"baseFont.tga", Tga(6)},
          {"Map.raw", map64},
          {"s", "Map.raw 8 8 4 T.tga"}},
         "s",
         {"veltra: heightmap \"Map.raw\": is too small for one patch at step 4; no terrain is "
          "drawn",
          "veltra: font image \"baseFont.tga\": is 6 x 6 pixels; each side must be a power of "
          "two, at least 2"},
         {}},
        {"a missing scene file keeps its box and is named",
         {options, font},
         "nope.scene",
         {"veltra: scene file \"nope.scene\": does not exist; the default scene is shown",
          "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"Terrain.tga\": does not exist"},
         {kCantRead}},
        {"a FIFO as options file and as scene file",
         {font, {"options.txt", "<fifo>"}, {"fifo.scene", "<fifo>"}},
         "fifo.scene",
         {"veltra: options file \"options.txt\": is a FIFO, not a regular file; the defaults are "
          "used",
          "veltra: scene file \"fifo.scene\": is a FIFO, not a regular file; the default scene "
          "is shown",
          "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"Terrain.tga\": does not exist"},
         {kCantOpen, kCantRead}},
        {"options that do not start with a number say so beside their box",
         {font,
          texture,
          {"options.txt", "wide 240"},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {"veltra: options file \"options.txt\": does not start with a number; the defaults are "
          "used"},
         {kCantRead}},
        {"a binary options file says so beside its box",
         {font,
          texture,
          {"options.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {"veltra: options file \"options.txt\": does not start with a number; the defaults are "
          "used"},
         {kCantRead}},
        {"a view depth of 1 is used with a warning",
         {texture,
          font,
          {"options.txt", "320 240 1 24 0"},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {"veltra: options file \"options.txt\": a view depth of 1 does not put the far plane "
          "beyond the near plane at 1: the picture comes out black or distorted (2 or more is "
          "needed)"},
         {}},
        {"a view depth of 2 says nothing",
         {texture,
          font,
          {"options.txt", "320 240 2 24 0"},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {},
         {}},
        {"the deepest view the designed near plane resolves says nothing",
         {texture,
          font,
          {"options.txt", "320 240 33554432 24 0"},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {},
         {}},
        {"a deeper view moves the near plane with a warning",
         {texture,
          font,
          {"options.txt", "320 240 100000000 24 0"},
          {"Map.raw", map64},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         {"veltra: options file \"options.txt\": a view depth of 100000000 is more than the "
          "projection resolves with its near plane at 1 (33554432 at most, or no terrain is "
          "drawn): the near plane is moved to 2.98 units, and nearer terrain is not drawn"},
         {}},
        {"a width no int holds is named, never wrapped",
         {options, font, {"s", "Map.raw 4294967297 64 4 T.tga"}},
         "s",
         {"veltra: scene file \"s\": its width 4294967297 is out of range (-2147483648 to "
          "2147483647); the default scene is shown",
          "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"Terrain.tga\": does not exist"},
         {kCantRead}},
        {"names from a file of raw bytes are echoed escaped",
         {options,
          font,
          {"s", "\x1b[2J\x1b]0;owned\x07\"\xff.raw 64 64 4 \x9b"
                "31m.tga"}},
         "s",
         {"veltra: heightmap \"\\x1b[2J\\x1b]0;owned\\x07\\\"\\xff.raw\": does not exist; no "
          "terrain is drawn",
          "veltra: texture \"\\x9b31m.tga\": does not exist"},
         {}},
        {"a path longer than any path is refused in the same words on every system",
         {options, font},
         longPath.c_str(),
         {"veltra: scene file \"" + longPathShown +
              "\": is a path of 4096 characters, more than the 4095 a path may have; the "
              "default scene is shown",
          "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"Terrain.tga\": does not exist"},
         {kCantRead}},
        {"a scene file path is echoed escaped",
         {options, font},
         "no\x1b[1mpe",
         {"veltra: scene file \"no\\x1b[1mpe\": does not exist; the default scene is shown",
          "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
          "veltra: texture \"Terrain.tga\": does not exist"},
         {kCantRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a file left by one can't satisfy a name that the
        // next expects to be missing.
        TempFolder folder;
        for (const FileSpec& file : c.files) {
            MakeFile(folder, file);
        }
        EXPECT_EQ(DiagnosticsOfRun(folder, c.commandLine), c.lines);
        // Only first lines are compared here; the second line, with file and cause, is pinned by
        // the last test. Comparing whole lists also catches a box too many or in the wrong order.
        EXPECT_EQ(FirstLinesOf(Script().errorBoxes), WithTerrainBoxes(c.boxes, c.lines));
    }
}

// Where no box can be shown (no display), each box's text becomes a diagnostics line after the
// cause, so that neither is lost.
TEST(StartUpMessages, WithoutBoxesTheirTextsAreDiagnosticsLines) {
    // Left empty on purpose: options, scene, terrain and font are then all missing, and one run
    // passes through each of the messages.
    TempFolder folder;
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // `prepare` is.
    std::vector<std::string> lines =
        DiagnosticsOfRun(folder, "nope.scene", [] { Script().errorBoxesFail = true; });
    // Four causes are each followed at once by their box's text. The font image comes last with a
    // cause alone, as it has no box.
    const std::vector<std::string> expected = {
        "veltra: options file \"options.txt\": does not exist; the defaults are used",
        "veltra: Error: Can't Open Options file, reverting to defaults.",
        "veltra: scene file \"nope.scene\": does not exist; the default scene is shown",
        "veltra: Error: Can't Read Options File, reverting to defaults.",
        "veltra: heightmap \"Terrain.raw\": does not exist; no terrain is drawn",
        "veltra: Error: Can't Read Heightmap File, drawing no terrain.",
        "veltra: texture \"Terrain.tga\": does not exist",
        "veltra: Error: Can't Read Texture File, drawing the terrain plain.",
        "veltra: font image \"baseFont.tga\": does not exist"};
    EXPECT_EQ(lines, expected);
    // A box that fails to show isn't recorded, so each text is found in one place only.
    EXPECT_TRUE(Script().errorBoxes.empty());
}

// Each box keeps its designed text as its first line and says on a second which file is at
// fault and why, as the line on standard error does; a box shown once the main window is open
// belongs to it (so that it stays in front), one shown before has no owner.
TEST(StartUpMessages, BoxesNameTheFileAndTheCauseUnderTheirTextAndBelongToTheWindow) {
    // `box` is the expected beginning of the first box, not necessarily all of it. `owned` tells
    // whether that box must have an owner window.
    struct Case {
        const char* what;
        std::vector<FileSpec> files;
        const char* commandLine;
        std::string box;
        bool owned;
    };
    const FileSpec options{"options.txt", "320 240 1000 24 0"};
    const FileSpec font{"baseFont.tga", Tga(16)};
    // Only a run's first box is examined, so each case supplies valid files for whatever is loaded
    // earlier: the heightmap case, for instance, has good options and a good scene. The last text
    // stops after the texture's name, leaving the wording of the cause open.
    const std::vector<Case> cases = {
        {"no options file",
         {},
         "",
         "Can't Open Options file, reverting to defaults.\noptions file \"options.txt\": does not "
         "exist; the defaults are used",
         false},
        {"a missing scene names the scene, not the options file",
         {options, font},
         "nope.scene",
         "Can't Read Options File, reverting to defaults.\nscene file \"nope.scene\": does not "
         "exist; the default scene is shown",
         true},
        {"a missing heightmap",
         {options, font, {"T.tga", Tga(4)}, {"s", "Nope.raw 64 64 4 T.tga"}},
         "s",
         "Can't Read Heightmap File, drawing no terrain.\nheightmap \"Nope.raw\": does not exist; "
         "no terrain is drawn",
         true},
        {"a texture that is not an image",
         {options,
          font,
          {"Map.raw", std::string(64 * 64, '\x10')},
          {"T.tga", "not a picture"},
          {"s", "Map.raw 64 64 4 T.tga"}},
         "s",
         "Can't Read Texture File, drawing the terrain plain.\ntexture \"T.tga\": ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const FileSpec& file : c.files) {
            MakeFile(folder, file);
        }
        // The returned lines aren't needed; the run is made for the boxes it leaves in the script.
        DiagnosticsOfRun(folder, c.commandLine);
        // Fatal, because the element access below would be undefined on an empty list.
        ASSERT_FALSE(Script().errorBoxes.empty());
        const std::string& box = Script().errorBoxes[0];
        // Compares a prefix; `substr` cuts to what is there, so a box that is too short fails the
        // comparison rather than throwing.
        EXPECT_EQ(box.substr(0, c.box.size()), c.box);
        // Searches for a second line break after the first. A box with no break would pass too, as
        // npos + 1 wraps to 0, but the prefix check above already demands one.
        EXPECT_EQ(box.find('\n', box.find('\n') + 1), std::string::npos) << "two lines: " << box;
        // Owners are recorded under the same index as the boxes. Only the presence of an owner is
        // checked, not which window it is.
        EXPECT_EQ(Script().errorBoxOwners[0] != nullptr, c.owned);
    }
}

} // namespace
