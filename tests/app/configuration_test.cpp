/*
 * Checks how options.txt and a scene file become the program's settings and scene, and which error
 * boxes and warnings bad input brings. Each test is a table of rows; the loop below it resets the
 * shared state it reads, makes a temporary folder, writes the row's file, runs the reader and
 * compares the outcome. The options tests call SetDefaults and then ReadOptionsFile, in that
 * order, because a value the file lacks or gets wrong keeps its default; they look at the result
 * in the global appContext. The scene tests call DecideScene and look at the description it
 * returns. Error boxes come from the scripted platform, warning lines from CapturedDiagnostics.
 */
#include "app/app_context.h"
#include "app/configuration.h"
#include "platform/scripted/platform_script.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Expected just where options.txt does not exist. A scene file that does not exist is expected to
// bring kCantRead instead.
const std::string kCantOpen = "Can't Open Options file, reverting to defaults.";
// Expected for an options file whose first item is not a number, and for a scene file that is
// missing or refused.
const std::string kCantRead = "Can't Read Options File, reverting to defaults.";

// One options.txt and the state it must leave in appContext. A null content and an empty one are
// different cases: no file brings the kCantOpen box, while an empty file brings the same defaults
// with no box.
struct OptionsCase {
    const char* name;
    const char* content; // null: no options.txt at all
    int width;
    int height;
    int viewDepth;
    int colourBits;
    // True in the rows whose fifth number is 1; a switch of 0 or 2 gives a window.
    bool fullScreen;
    std::vector<std::string> boxes;
};

// What an earlier run may have left in the record, which SetDefaults puts back: the render
// flags and the settings after the five numbers.
void LeaveAnEarlierRunsValues() {
    // Each value here differs from the one the tests expect after SetDefaults (renderer Designed,
    // pixel error 1, speed 50 and so on), so a field that SetDefaults forgot would show up as a
    // failure.
    appContext.lighting = true;
    appContext.showFrameRate = false;
    appContext.texturing = false;
    appContext.settings.renderer = TerrainRenderer::Lod;
    appContext.settings.pixelError = 7.0f;
    appContext.settings.speed = 3.0f;
}

// The five numbers and the boxes; whatever the file holds, the render flags keep their
// designed defaults and the record holds no window and no rendering context yet.
TEST(OptionsFile, ReadsFieldsAndShowsTheRightMessage) {
    // A word stops the reading, a bad number does not: "800 tall 500 16 1" gives width 800 and
    // defaults for the rest, while "-5 600 -1 8 1" keeps width 640 and still takes 600, -1, 8 and
    // 1. The view depth may be negative; the sizes may not. 4294967297 is 2^32 + 1 and would
    // become 1 if cut to 32 bits, so as the switch it would turn full screen on. The byte-order
    // marks are separate literals because a hex escape would otherwise swallow the digits of 800.
    const std::vector<OptionsCase> cases = {
        {"no file", nullptr, 640, 480, 200, 24, false, {kCantOpen}},
        {"empty", "", 640, 480, 200, 24, false, {}},
        {"only white space", " \n\t\n", 640, 480, 200, 24, false, {}},
        {"two numbers", "800 600", 800, 600, 200, 24, false, {}},
        {"a word first", "wide 600 500 16 1", 640, 480, 200, 24, false, {kCantRead}},
        {"windowed with switch 2", "800 600 500 16 2", 800, 600, 500, 16, false, {}},
        {"full screen", "800 600 500 16 1", 800, 600, 500, 16, true, {}},
        {"switch 0", "1024 768 500 32 0", 1024, 768, 500, 32, false, {}},
        {"800 then a word", "800 tall 500 16 1", 800, 480, 200, 24, false, {}},
        {"one per line, extra ignored",
         "1024\n768\n500\n32\n1\n99 99",
         1024,
         768,
         500,
         32,
         true,
         {}},
        {"a negative size keeps its default, other values used as read",
         "-5 600 -1 8 1",
         640,
         600,
         -1,
         8,
         true,
         {}},
        {"a width past an int keeps its default",
         "99999999999999999999 600 500 16 1",
         640,
         600,
         500,
         16,
         true,
         {}},
        {"sizes 0 and negative keep their defaults",
         "0 -600 500 16 0",
         640,
         480,
         500,
         16,
         false,
         {}},
        {"every number past an int keeps its default",
         "4294967297 -4294967297 99999999999 -99999999999 4294967297",
         640,
         480,
         200,
         24,
         false,
         {}},
        {"a byte-order mark first",
         "\xEF\xBB\xBF"
         "800 600 500 16 1",
         800,
         600,
         500,
         16,
         true,
         {}},
        {"half a byte-order mark",
         "\xEF\xBB"
         "800 600",
         640,
         480,
         200,
         24,
         false,
         {kCantRead}},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The script and appContext outlive a row, so both are reset first; a box left from the
        // row before would otherwise spoil the comparison of the whole list below.
        ResetPlatformScript();
        ResetAppGlobals();
        TempFolder folder;
        // Declared after the folder and therefore destroyed before it, while the folder object it
        // was given the path of still exists. ReadOptionsFile takes no path, so the working folder
        // decides which options.txt it finds.
        InWorkingFolder work(folder.Path());
        // Tests the pointer, not the length: "" still writes a file, one of no bytes.
        if (c.content != nullptr) {
            folder.Write("options.txt", c.content);
        }
        // The order matters: old values first, then the defaults over them, then the file over the
        // defaults. Without the first step a SetDefaults that did nothing to these fields could
        // pass unnoticed.
        LeaveAnEarlierRunsValues();
        SetDefaults();
        ReadOptionsFile();
        EXPECT_EQ(appContext.windowWidth, c.width);
        EXPECT_EQ(appContext.windowHeight, c.height);
        EXPECT_EQ(appContext.viewDepth, c.viewDepth);
        EXPECT_EQ(appContext.colourBits, c.colourBits);
        EXPECT_EQ(appContext.fullScreen, c.fullScreen);
        // The whole list is compared, so a box too many fails as well as a missing or a wrong one.
        EXPECT_EQ(FirstLinesOf(Script().errorBoxes), c.boxes);
        // The opposite of what LeaveAnEarlierRunsValues set, as are the two flags after it.
        EXPECT_FALSE(appContext.lighting);
        EXPECT_TRUE(appContext.showFrameRate);
        EXPECT_TRUE(appContext.texturing);
        EXPECT_EQ(appContext.window, nullptr);
        EXPECT_EQ(appContext.renderingContext, nullptr);
    }
}

// A number that an int cannot hold, or a window size below 1, is named with the number as the
// file has it; the numbers after it are still read, and no box is shown.
TEST(OptionsFile, NamesNumbersPastAnIntAndSizesBelowOne) {
    // The start shared by the expected lines; each row adds the field's name, the number as
    // written, the reason and the default that stays.
    const std::string prefix = "veltra: options file \"options.txt\": its ";
    struct Case {
        const char* content;
        // The complete output in order, one line for each refused number; empty when all five are
        // accepted.
        std::vector<std::string> lines;
    };
    // Two wordings are told apart. -800 fits an int but is below 1, so it "is not a size";
    // 3000000000 is above 2147483647, so it "is out of range". The last row shows that one refused
    // number does not hide the next: all three are reported, and the plus sign of +3000000000 is
    // kept in the message.
    const std::vector<Case> cases = {
        {"800 600 1000 24 0", {}},
        {"99999999999999999999 600",
         {prefix + "window width 99999999999999999999 is out of range (-2147483648 to "
                   "2147483647); the default 640 is kept"}},
        {"-800 -600",
         {prefix + "window width -800 is not a size (1 pixel or more); the default 640 is kept",
          prefix + "window height -600 is not a size (1 pixel or more); the default 480 is kept"}},
        {"800 0",
         {prefix + "window height 0 is not a size (1 pixel or more); the default 480 is "
                   "kept"}},
        {"800 600 3000000000 -3000000000 +3000000000",
         {prefix + "view depth 3000000000 is out of range (-2147483648 to 2147483647); the "
                   "default 200 is kept",
          prefix + "colour bits -3000000000 is out of range (-2147483648 to 2147483647); the "
                   "default 24 is kept",
          prefix + "full-screen switch +3000000000 is out of range (-2147483648 to 2147483647); "
                   "the default 0 is kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ResetPlatformScript();
        ResetAppGlobals();
        TempFolder folder;
        InWorkingFolder work(folder.Path());
        folder.Write("options.txt", c.content);
        // Starts before SetDefaults, so a line written by SetDefaults would also land in the list
        // and fail the comparison.
        CapturedDiagnostics diagnostics;
        SetDefaults();
        ReadOptionsFile();
        EXPECT_EQ(diagnostics.Lines(), c.lines);
        EXPECT_TRUE(Script().errorBoxes.empty());
    }
}

// One file with numbers and settings, and the values, warnings and boxes it must give. The content
// is a std::string so that rows can be built by joining the shared first line with their own text.
struct SettingsCase {
    const char* name;
    std::string content;
    int width; // the five numbers' reading stays as it was
    TerrainRenderer renderer;
    float pixelError;
    float speed;
    std::vector<std::string> warnings; // each the start of one diagnostics line
    std::vector<std::string> boxes;
};

// Each run starts from the settings an earlier one left, so the rows that give none, or only
// bad ones, show that SetDefaults put the defaults back.
TEST(OptionsFile, ReadsSettingsAfterTheNumbersAndWarnsNamingTheLine) {
    const TerrainRenderer designed = TerrainRenderer::Designed;
    const TerrainRenderer lod = TerrainRenderer::Lod;
    const std::string five = "800 600 1000 24 0\n";
    const std::string unknown = "veltra: options.txt line 2: unknown setting";
    const std::string badSpeed = "veltra: options.txt line 2: bad value for speed";
    const std::string badError = "veltra: options.txt line 2: bad value for pixel-error";
    const std::string badRenderer = "veltra: options.txt line 2: bad value for renderer";
    const std::vector<SettingsCase> cases = {
        {"none", "800 600 1000 24 0", 800, designed, 1.0f, 50.0f, {}, {}},
        {"none, a line end", "800 600 1000 24 0\n", 800, designed, 1.0f, 50.0f, {}, {}},
        {"renderer lod", (five + "renderer lod"), 800, lod, 1.0f, 50.0f, {}, {}},
        {"every name, blank lines and blanks between",
         (five + "\n  renderer\tlod \npixel-error 0.25\n\nspeed 200\n"),
         800,
         lod,
         0.25f,
         200.0f,
         {},
         {}},
        {"the last of a name wins",
         (five + "renderer lod\nrenderer designed"),
         800,
         designed,
         1.0f,
         50.0f,
         {},
         {}},
        {"error 0", (five + "pixel-error 0"), 800, designed, 0.0f, 50.0f, {}, {}},
        {"renderer in capitals",
         (five + "renderer LOD"),
         800,
         designed,
         1.0f,
         50.0f,
         {badRenderer},
         {}},
        {"negative error", (five + "pixel-error -1"), 800, designed, 1.0f, 50.0f, {badError}, {}},
        {"error not a number",
         (five + "pixel-error 1px"),
         800,
         designed,
         1.0f,
         50.0f,
         {badError},
         {}},
        {"speed 0", (five + "speed 0"), 800, designed, 1.0f, 50.0f, {badSpeed}, {}},
        {"speed infinite", (five + "speed inf"), 800, designed, 1.0f, 50.0f, {badSpeed}, {}},
        {"speed not a number", (five + "speed nan"), 800, designed, 1.0f, 50.0f, {badSpeed}, {}},
        {"speed too high", (five + "speed 2e6"), 800, designed, 1.0f, 50.0f, {badSpeed}, {}},
        {"speed without a value", (five + "speed"), 800, designed, 1.0f, 50.0f, {badSpeed}, {}},
        {"speed with two values",
         (five + "speed 20 30"),
         800,
         designed,
         1.0f,
         50.0f,
         {badSpeed},
         {}},
        {"unknown name",
         (five + "colour red\nspeed 80"),
         800,
         designed,
         1.0f,
         80.0f,
         {unknown},
         {}},
        {"a bad line keeps an earlier value",
         (five + "speed 80\nspeed fast"),
         800,
         designed,
         1.0f,
         80.0f,
         {"veltra: options.txt line 3: bad value for speed"},
         {}},
        {"line numbers count blank lines",
         (five + "\n\nspeed -3"),
         800,
         designed,
         1.0f,
         50.0f,
         {"veltra: options.txt line 4: bad value for speed"},
         {}},
        {"after fewer than five numbers",
         "800 600\nrenderer lod\nspeed 10",
         800,
         lod,
         1.0f,
         10.0f,
         {},
         {}},
        {"after a word among the numbers",
         "800 tall\nspeed 10",
         800,
         designed,
         1.0f,
         10.0f,
         {"veltra: options.txt line 1: unknown setting"},
         {}},
        {"an unknown name is echoed escaped",
         (five + "\x1b]0;owned\x07 1"),
         800,
         designed,
         1.0f,
         50.0f,
         {"veltra: options.txt line 2: unknown setting \"\\x1b]0;owned\\x07\", ignored"},
         {}},
        {"settings after a byte-order mark",
         "\xEF\xBB\xBF" + five + "speed 7",
         800,
         designed,
         1.0f,
         7.0f,
         {},
         {}},
        {"settings alone are an unreadable file",
         "renderer lod",
         640,
         designed,
         1.0f,
         50.0f,
         {"veltra: options file \"options.txt\": does not start with a number"},
         {kCantRead}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        ResetAppGlobals();
        TempFolder folder;
        InWorkingFolder work(folder.Path());
        folder.Write("options.txt", c.content);
        LeaveAnEarlierRunsValues();
        SetDefaults();
        // Starts after SetDefaults, so the list holds just what the reading itself reports.
        CapturedDiagnostics diagnostics;
        ReadOptionsFile();
        const std::vector<std::string>& warnings = diagnostics.Lines();
        EXPECT_EQ(appContext.windowWidth, c.width);
        EXPECT_EQ(appContext.settings.renderer, c.renderer);
        EXPECT_FLOAT_EQ(appContext.settings.pixelError, c.pixelError);
        EXPECT_FLOAT_EQ(appContext.settings.speed, c.speed);
        // An ASSERT, because the loop below indexes c.warnings by the size of the other list and
        // would run past its end if the sizes differed. A failure here leaves the test, so later
        // rows are not run.
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            // Searching backwards from position 0 can match at the start and nowhere else, so this
            // is a test for a prefix. Text after the expected start may vary; the whole line is
            // printed on failure.
            EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
        }
        EXPECT_EQ(FirstLinesOf(Script().errorBoxes), c.boxes);
    }
}

// The settings of the surroundings, the keys and the mouse: each value they take, each they
// refuse with a warning (the default kept), and whether the run counts as one with settings.
TEST(OptionsFile, ReadsTheViewAndMouseSettings) {
    // The line doubles as the row's name in the trace. The change is a plain function pointer,
    // which the rows can fill with a lambda because none of them captures anything.
    struct Case {
        const char* line;
        void (*change)(Settings* expected); // from the defaults; null for none
        bool warned;
    };
    // The switches take the words on and off: "yes", "0" and "1" are refused. A line that restates
    // a default, such as "sky off", "grid on" or "ground-clearance off", changes nothing but is
    // still accepted without a warning.
    const std::vector<Case> cases = {
        {"ground-clearance 2", [](Settings* s) { s->groundClearance = 2.0f; }, false},
        {"ground-clearance 0", [](Settings* s) { s->groundClearance = 0.0f; }, false},
        {"ground-clearance off", nullptr, false},
        {"ground-clearance -1", nullptr, true},
        {"ground-clearance high", nullptr, true},
        {"sky on", [](Settings* s) { s->sky = true; }, false},
        {"sky off", nullptr, false},
        {"sky yes", nullptr, true},
        {"screenshot-folder /tmp/shots", [](Settings* s) { s->screenshotFolder = "/tmp/shots"; },
         false},
        {"screenshot-folder", nullptr, true},
        {"mouse-sensitivity 2.5", [](Settings* s) { s->mouseSensitivity = 2.5f; }, false},
        {"mouse-sensitivity 0", nullptr, true},
        {"mouse-sensitivity 101", nullptr, true},
        {"invert-mouse on", [](Settings* s) { s->invertMouse = true; }, false},
        {"invert-mouse 1", nullptr, true},
        {"field-of-view 60", [](Settings* s) { s->fieldOfView = 60.0f; }, false},
        {"field-of-view 180", nullptr, true},
        {"field-of-view 0.5", nullptr, true},
        {"speed-follows-height on", [](Settings* s) { s->speedFollowsHeight = true; }, false},
        {"speed-follows-height yes", nullptr, true},
        {"grid off", [](Settings* s) { s->grid = false; }, false},
        {"grid on", nullptr, false},
        {"grid 0", nullptr, true},
        {"memory-budget 2048", [](Settings* s) { s->memoryBudget = 2048; }, false},
        {"memory-budget 31", nullptr, true},
        {"memory-budget 1.5", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetPlatformScript();
        ResetAppGlobals();
        TempFolder folder;
        InWorkingFolder work(folder.Path());
        // The explicit std::string is needed for the joining, since two character pointers cannot
        // be added.
        folder.Write("options.txt", std::string("800 600 1000 24 0\n") + c.line);
        SetDefaults();
        CapturedDiagnostics diagnostics;
        ReadOptionsFile();
        const std::vector<std::string>& warnings = diagnostics.Lines();
        // A default-constructed Settings stands for the defaults, so these checks also require
        // SetDefaults to leave the same values in the fields compared.
        Settings expected;
        if (c.change != nullptr) {
            c.change(&expected);
        }
        const Settings& read = appContext.settings;
        // All nine fields are compared in each row, so a line that altered another setting of this
        // group would fail as well.
        EXPECT_FLOAT_EQ(read.groundClearance, expected.groundClearance);
        EXPECT_EQ(read.sky, expected.sky);
        EXPECT_EQ(read.screenshotFolder, expected.screenshotFolder);
        EXPECT_FLOAT_EQ(read.mouseSensitivity, expected.mouseSensitivity);
        EXPECT_EQ(read.invertMouse, expected.invertMouse);
        EXPECT_FLOAT_EQ(read.fieldOfView, expected.fieldOfView);
        EXPECT_EQ(read.speedFollowsHeight, expected.speedFollowsHeight);
        EXPECT_EQ(read.grid, expected.grid);
        EXPECT_EQ(read.memoryBudget, expected.memoryBudget);
        // Exactly one warning for a refused line, none for an accepted one.
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
        // Follows from the line being accepted, not from a value having changed: "sky off" counts
        // as a setting given, "sky yes" does not.
        EXPECT_EQ(appContext.settingsGiven, !c.warned);
    }
}

// How the command line names the scene file.
enum class ScenePath { Plain, InQuotes, None };

// One scene file, the way its path is passed to DecideScene, and the scene and boxes expected from
// it.
struct SceneCase {
    const char* name;
    std::optional<std::string> content; // none: the file does not exist
    ScenePath path;
    SceneDescription expected;
    std::vector<std::string> boxes;
};

TEST(SceneFile, ReadsItemsAndFallsBackToTheDefaultScene) {
    // The rows that fall back compare with this object. The first row writes the same scene out in
    // full (Terrain.raw, 1024 by 1024, step 16, Terrain.tga), so a changed default is noticed
    // there.
    const SceneDescription defaults;
    // The two lengths sit on either side of the limit: a name of 254 characters is read, one of
    // 255 makes the whole scene fall back to the defaults.
    const std::string longName(255, 'n');
    const std::string longestName(254, 'n');
    const ScenePath plain = ScenePath::Plain;
    const ScenePath quoted = ScenePath::InQuotes;
    // Two kinds of bad input end differently. Where a number is expected, other text just stops
    // the reading: "Valley.raw 512x 8" keeps the name and 512 and takes defaults for the rest. A
    // number past an int or a name too long discards everything read, so "Valley.raw 512
    // 99999999999999999999 8 v.tga" gives the default scene and a box; in the options file such a
    // number loses only itself. The ends of the int range are accepted, even as a negative height,
    // since no size check is expected here.
    const std::vector<SceneCase> cases = {
        {"no path: the default scene without a message",
         std::nullopt,
         ScenePath::None,
         {"Terrain.raw", 1024, 1024, 16, "Terrain.tga", {}},
         {}},
        {"missing", std::nullopt, plain, defaults, {kCantRead}},
        {"in quotes", "Valley.raw 512 512 8 Valley.tga", quoted, defaults, {kCantRead}},
        {"empty", "", plain, defaults, {}},
        {"complete",
         "Valley.raw 512 256 8 Valley.tga\nignored",
         plain,
         {"Valley.raw", 512, 256, 8, "Valley.tga", {}},
         {}},
        {"a name and 512",
         "Valley.raw 512",
         plain,
         {"Valley.raw", 512, 1024, 16, "Terrain.tga", {}},
         {}},
        {"a word where the width goes",
         "Valley.raw wide 8",
         plain,
         {"Valley.raw", 1024, 1024, 16, "Terrain.tga", {}},
         {}},
        {"longest name fits",
         longestName + " 64 64 4 t.tga",
         plain,
         {longestName, 64, 64, 4, "t.tga", {}},
         {}},
        {"a byte-order mark first",
         "\xEF\xBB\xBF"
         "Valley.raw 512 256 8 Valley.tga",
         plain,
         {"Valley.raw", 512, 256, 8, "Valley.tga", {}},
         {}},
        {"the ends of the int range",
         "Valley.raw 2147483647 -2147483648 +8 Valley.tga",
         plain,
         {"Valley.raw", INT_MAX, INT_MIN, 8, "Valley.tga", {}},
         {}},
        {"a width that wraps to 1",
         "Valley.raw 4294967297 512 8 v.tga",
         plain,
         defaults,
         {kCantRead}},
        {"a 20-digit height",
         "Valley.raw 512 99999999999999999999 8 v.tga",
         plain,
         defaults,
         {kCantRead}},
        {"a step just below the int range",
         "Valley.raw 512 512 -2147483649 v.tga",
         plain,
         defaults,
         {kCantRead}},
        {"a sign alone stops the reading",
         "Valley.raw 512 - 8 v.tga",
         plain,
         {"Valley.raw", 512, 1024, 16, "Terrain.tga", {}},
         {}},
        {"a number runs up to its first other character",
         "Valley.raw 512x 8",
         plain,
         {"Valley.raw", 512, 1024, 16, "Terrain.tga", {}},
         {}},
        {"heightmap name too long", longName + " 64 64 4 t.tga", plain, defaults, {kCantRead}},
        {"texture name too long", "h.raw 64 64 4 " + longName, plain, defaults, {kCantRead}},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is checked through the returned value, so just the script, which collects the
        // boxes, needs a reset.
        ResetPlatformScript();
        TempFolder folder;
        std::string path = folder.File("scene.txt");
        // Asks whether there is content at all; an empty string still writes an empty file, which
        // gives the default scene without a box.
        if (c.content) {
            folder.Write("scene.txt", *c.content);
        }
        // The quotes become part of the path. The file exists under the bare name, so the expected
        // box shows that DecideScene does not strip them.
        if (c.path == ScenePath::InQuotes) {
            path = "\"" + path + "\"";
        }
        // Null stands for a command line without a scene, which gives the default scene silently,
        // unlike a path that leads to no file.
        SceneDescription scene = DecideScene(c.path == ScenePath::None ? nullptr : path.c_str());
        EXPECT_EQ(scene.heightmapFile, c.expected.heightmapFile);
        EXPECT_EQ(scene.width, c.expected.width);
        EXPECT_EQ(scene.height, c.expected.height);
        EXPECT_EQ(scene.step, c.expected.step);
        EXPECT_EQ(scene.textureFile, c.expected.textureFile);
        EXPECT_EQ(FirstLinesOf(Script().errorBoxes), c.boxes);
    }
}

// A scene named with a folder finds its maps beside it: a map that is not there is the working
// folder's, where the viewer always looked, and a refusal names it so; an absolute name, or a
// scene named without a folder, keeps the name as written.
TEST(SceneFile, FindsTheMapsItNamesBesideItWhenNamedWithAFolder) {
    struct Case {
        const char* what;
        std::string scenePath;             // "{here}/" for the working folder's path
        std::string mapName;               // as the scene names it; "{here}/" as above
        std::vector<std::string> mapFiles; // where the map exists
        std::string expected;              // "{here}/" as above
    };
    // The first row has the map in both places and expects the one beside the scene. The absolute
    // name also has a maps/M.raw lying beside the scene, which must not be picked. Where the map
    // is in neither place the bare name is expected, not maps/M.raw.
    const std::vector<Case> cases = {
        {"beside the scene", "maps/s.scene", "M.raw", {"maps/M.raw", "M.raw"}, "maps/M.raw"},
        {"only in the working folder", "maps/s.scene", "M.raw", {"M.raw"}, "M.raw"},
        {"nowhere: named as the working folder has it", "maps/s.scene", "M.raw", {}, "M.raw"},
        {"in a folder of the scene's folder",
         "maps/s.scene",
         "sub/M.raw",
         {"maps/sub/M.raw"},
         "maps/sub/M.raw"},
        {"a scene named by its absolute path",
         "{here}/maps/s.scene",
         "M.raw",
         {"maps/M.raw"},
         "{here}/maps/M.raw"},
        {"an absolute name",
         "maps/s.scene",
         "{here}/M.raw",
         {"maps/M.raw", "M.raw"},
         "{here}/M.raw"},
        {"a scene without a folder", "s.scene", "M.raw", {"M.raw"}, "M.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatformScript();
        TempFolder folder;
        InWorkingFolder inFolder(folder.Path());
        // Cuts the 7 characters of "{here}/" and puts the rest under this row's folder; other text
        // comes back unchanged. The folder's path is new for each row, so the table cannot hold it
        // and the mark is replaced here.
        auto placed = [&](std::string text) {
            return text.rfind("{here}/", 0) == 0 ? folder.File(text.substr(7)) : text;
        };
        // Makes maps and maps/sub in one call, ahead of the writes that put files into them.
        std::filesystem::create_directories(folder.File("maps/sub"));
        for (const std::string& file : c.mapFiles) {
            // 64 * 64 = 4096 bytes, in step with the 64 by 64 the scene text gives.
            folder.Write(file, std::string(64 * 64, '\x20'));
        }
        // The same name serves as heightmap and texture, so one expected value checks that both
        // are looked up in the same way.
        std::string scene = placed(c.mapName) + " 64 64 4 " + placed(c.mapName);
        // The file is written by its name within the folder, so the mark is cut off here and not
        // replaced: "{here}/maps/s.scene" is written as maps/s.scene, while DecideScene below is
        // given the full path.
        folder.Write(c.scenePath.rfind("{here}/", 0) == 0 ? c.scenePath.substr(7) : c.scenePath,
                     scene);
        // The temporary string lives until the end of this statement, so the pointer stays valid
        // for the whole call.
        SceneDescription read = DecideScene(placed(c.scenePath).c_str());
        EXPECT_EQ(read.heightmapFile, placed(c.expected));
        EXPECT_EQ(read.textureFile, placed(c.expected));
        // Holds for the row without a map too: DecideScene settles the name and shows no box for a
        // map that is not there.
        EXPECT_TRUE(Script().errorBoxes.empty());
    }
}

} // namespace
