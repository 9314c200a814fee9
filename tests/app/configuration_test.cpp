#include "app/app_context.h"
#include "app/configuration.h"
#include "platform/scripted/platform_script.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kCantOpen = "Can't Open Options file, reverting to defaults.";
const std::string kCantRead = "Can't Read Options File, reverting to defaults.";

struct OptionsCase {
    const char* name;
    const char* content; // null: no options.txt at all
    int width;
    int height;
    int viewDepth;
    int colourBits;
    bool fullScreen;
    std::vector<std::string> boxes;
};

TEST(OptionsFile, ReadsFieldsAndShowsTheRightMessage) {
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
        {"negative values used as read", "-5 600 -1 8 1", -5, 600, -1, 8, true, {}},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        TempFolder folder;
        InWorkingFolder work(folder.Path());
        if (c.content != nullptr) {
            folder.Write("options.txt", c.content);
        }
        SetDefaults();
        ReadOptionsFile();
        EXPECT_EQ(appContext.windowWidth, c.width);
        EXPECT_EQ(appContext.windowHeight, c.height);
        EXPECT_EQ(appContext.viewDepth, c.viewDepth);
        EXPECT_EQ(appContext.colourBits, c.colourBits);
        EXPECT_EQ(appContext.fullScreen, c.fullScreen);
        EXPECT_EQ(Script().errorBoxes, c.boxes);
    }
}

TEST(OptionsFile, DefaultsLeaveRenderFlagsAndHandlesAsDesigned) {
    appContext.lighting = true;
    appContext.showFrameRate = false;
    appContext.texturing = false;
    SetDefaults();
    EXPECT_FALSE(appContext.lighting);
    EXPECT_TRUE(appContext.showFrameRate);
    EXPECT_TRUE(appContext.texturing);
    EXPECT_EQ(appContext.window, nullptr);
    EXPECT_EQ(appContext.renderingContext, nullptr);
}

struct SceneCase {
    const char* name;
    std::optional<std::string> content; // none: the file does not exist
    bool pathInQuotes;                  // the command line names the file in quotes
    SceneDescription expected;
    std::vector<std::string> boxes;
};

TEST(SceneFile, ReadsItemsAndFallsBackToTheDefaultScene) {
    const SceneDescription defaults;
    const std::string longName(255, 'n');
    const std::string longestName(254, 'n');
    const std::vector<SceneCase> cases = {
        {"missing", std::nullopt, false, defaults, {kCantRead}},
        {"in quotes", "Valley.raw 512 512 8 Valley.tga", true, defaults, {kCantRead}},
        {"empty", "", false, defaults, {}},
        {"complete",
         "Valley.raw 512 256 8 Valley.tga\nignored",
         false,
         {"Valley.raw", 512, 256, 8, "Valley.tga"},
         {}},
        {"a name and 512",
         "Valley.raw 512",
         false,
         {"Valley.raw", 512, 1024, 16, "Terrain.tga"},
         {}},
        {"a word where the width goes",
         "Valley.raw wide 8",
         false,
         {"Valley.raw", 1024, 1024, 16, "Terrain.tga"},
         {}},
        {"longest name fits",
         longestName + " 64 64 4 t.tga",
         false,
         {longestName, 64, 64, 4, "t.tga"},
         {}},
        {"heightmap name too long", longName + " 64 64 4 t.tga", false, defaults, {kCantRead}},
        {"texture name too long", "h.raw 64 64 4 " + longName, false, defaults, {kCantRead}},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        TempFolder folder;
        std::string path = folder.File("scene.txt");
        if (c.content) {
            folder.Write("scene.txt", *c.content);
        }
        if (c.pathInQuotes) {
            path = "\"" + path + "\"";
        }
        SceneDescription scene = DecideScene(path.c_str());
        EXPECT_EQ(scene.heightmapFile, c.expected.heightmapFile);
        EXPECT_EQ(scene.width, c.expected.width);
        EXPECT_EQ(scene.height, c.expected.height);
        EXPECT_EQ(scene.step, c.expected.step);
        EXPECT_EQ(scene.textureFile, c.expected.textureFile);
        EXPECT_EQ(Script().errorBoxes, c.boxes);
    }
}

TEST(SceneFile, NoPathMeansTheDefaultSceneWithoutAMessage) {
    ResetPlatformScript();
    SceneDescription scene = DecideScene(nullptr);
    EXPECT_EQ(scene.heightmapFile, "Terrain.raw");
    EXPECT_EQ(scene.width, 1024);
    EXPECT_EQ(scene.height, 1024);
    EXPECT_EQ(scene.step, 16);
    EXPECT_EQ(scene.textureFile, "Terrain.tga");
    EXPECT_TRUE(Script().errorBoxes.empty());
}

} // namespace
