#include "app/app_context.h"
#include "app/configuration.h"
#include "app/scene_file.h"
#include "app/win_main.h"
#include "platform/scripted/platform_script.h"
#include "terrain/terrain.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/file_contents.h"
#include "tests/support/key_messages.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/working_folder.h"

#include "view/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kItems = "Map.raw 64 64 4 T.tga\n";

// The scene as the file at `path` gives it, with the diagnostics lines it wrote.
SceneDescription ReadScene(const std::string& path, std::vector<std::string>* warnings) {
    // Clears the error boxes of earlier reads, so the check below speaks of this read alone.
    ResetPlatformScript();
    // Must exist before DecideScene runs, or the warnings would not be captured.
    CapturedDiagnostics diagnostics;
    SceneDescription scene = DecideScene(path.c_str());
    *warnings = diagnostics.Lines();
    // A bad setting is worth a warning line, never an error box.
    EXPECT_TRUE(Script().errorBoxes.empty());
    return scene;
}

void ExpectSamePoint(const std::optional<SettingPoint>& got,
                     const std::optional<SettingPoint>& expected) {
    ASSERT_EQ(got.has_value(), expected.has_value());
    for (int axis = 0; got && axis < 3; ++axis) {
        EXPECT_FLOAT_EQ((*got)[axis], (*expected)[axis]);
    }
}

void ExpectSameSettings(const SceneSettings& got, const SceneSettings& expected) {
    ExpectSamePoint(got.startPosition, expected.startPosition);
    ExpectSamePoint(got.startTarget, expected.startTarget);
    EXPECT_EQ(got.viewDepth, expected.viewDepth);
    EXPECT_EQ(got.renderer, expected.renderer);
    EXPECT_EQ(got.groundClearance, expected.groundClearance);
    EXPECT_EQ(got.sky, expected.sky);
    EXPECT_EQ(got.speed, expected.speed);
    EXPECT_EQ(got.speedFollowsHeight, expected.speedFollowsHeight);
    EXPECT_EQ(got.grid, expected.grid);
    EXPECT_EQ(got.memoryBudget, expected.memoryBudget);
    EXPECT_EQ(got.nodata, expected.nodata);
    EXPECT_EQ(got.frameGroundX, expected.frameGroundX);
    EXPECT_EQ(got.frameGroundZ, expected.frameGroundZ);
    EXPECT_EQ(got.frameHeightScale, expected.frameHeightScale);
    EXPECT_EQ(got.frameHeightOffset, expected.frameHeightOffset);
    EXPECT_EQ(got.frameCrs, expected.frameCrs);
    ASSERT_EQ(got.framePoints.size(), expected.framePoints.size());
    for (std::size_t at = 0; at < got.framePoints.size(); ++at) {
        EXPECT_EQ(got.framePoints[at].x, expected.framePoints[at].x);
        EXPECT_EQ(got.framePoints[at].z, expected.framePoints[at].z);
        // Written to nine decimals of a degree, a tenth of a millimetre on the ground.
        EXPECT_NEAR(got.framePoints[at].longitude, expected.framePoints[at].longitude, 1e-9);
        EXPECT_NEAR(got.framePoints[at].latitude, expected.framePoints[at].latitude, 1e-9);
    }
    EXPECT_EQ(got.scaleBar, expected.scaleBar);
}

SceneSettings Position(float x, float y, float z) {
    SceneSettings settings;
    settings.startPosition = SettingPoint{x, y, z};
    return settings;
}

SceneSettings Target(float x, float y, float z) {
    SceneSettings settings;
    settings.startTarget = SettingPoint{x, y, z};
    return settings;
}

// Sets no flag, unlike its neighbours, as the view depth is compared by value only.
SceneSettings Depth(int depth) {
    SceneSettings settings;
    settings.viewDepth = depth;
    return settings;
}

SceneSettings MemoryBudget(int megabytes) {
    SceneSettings settings;
    settings.memoryBudget = megabytes;
    return settings;
}

SceneSettings Renderer(TerrainRenderer renderer) {
    SceneSettings settings;
    settings.renderer = renderer;
    return settings;
}

SceneSettings Clearance(float units) {
    SceneSettings settings;
    settings.groundClearance = units;
    return settings;
}

SceneSettings Sky(bool on) {
    SceneSettings settings;
    settings.sky = on;
    return settings;
}

// A frame of metres alone.
SceneSettings Metres(float groundX, float groundZ, float heightScale, float heightOffset) {
    SceneSettings settings;
    settings.frameGroundX = groundX;
    settings.frameGroundZ = groundZ;
    settings.frameHeightScale = heightScale;
    settings.frameHeightOffset = heightOffset;
    return settings;
}

// Settings that give the one field `field`, as `value`.
template <typename Field, typename Value>
SceneSettings Given(Field SceneSettings::*field, Value value) {
    SceneSettings settings;
    settings.*field = value;
    return settings;
}

// Each setting of a scene file, its bad values (a warning naming the file and the line, the
// setting not taken) and the designed five-item files, which give no setting and no warning.
TEST(SceneSettings, EachSettingAndItsBadValues) {
    const std::string none;
    struct Case {
        const char* name;
        std::string content;
        SceneSettings expected;
        std::string warning; // the start of the one warning, with the line; empty: none
    };
    const std::string items = kItems;
    const std::vector<Case> cases = {
        {"the five items alone", "Map.raw 64 64 4 T.tga", {}, none},
        {"the five items and a line end", items, {}, none},
        {"the five items over five lines", "Map.raw\n64\n64\n4\nT.tga\n", {}, none},
        {"start-position", items + "start-position 1.5 -2 3e2\n", Position(1.5f, -2.0f, 300.0f),
         none},
        {"start-target", items + "  start-target\t10 20 30  \n", Target(10.0f, 20.0f, 30.0f), none},
        {"view-depth", items + "view-depth 5000\n", Depth(5000), none},
        {"view-depth at its top", items + "view-depth 10000000\n", Depth(10000000), none},
        {"renderer lod", items + "renderer lod\n", Renderer(TerrainRenderer::Lod), none},
        {"memory-budget", items + "memory-budget 1024\n", MemoryBudget(1024), none},
        {"memory-budget below its least",
         items + "memory-budget 31\n",
         {},
         "line 2: bad value for memory-budget (a whole number of MB from 32 to 1048576 "
         "expected)"},
        {"renderer designed", items + "\nrenderer designed", Renderer(TerrainRenderer::Designed),
         none},
        {"two numbers for a point",
         items + "start-position 1 2\n",
         {},
         "line 2: bad value for start-position (three numbers X Y Z expected)"},
        {"four numbers for a point",
         items + "start-target 1 2 3 4\n",
         {},
         "line 2: bad value for start-target"},
        {"a word in a point",
         items + "start-position 1 up 3\n",
         {},
         "line 2: bad value for start-position"},
        {"an infinite coordinate",
         items + "start-position 1 inf 3\n",
         {},
         "line 2: bad value for start-position"},
        {"view-depth 0",
         items + "view-depth 0\n",
         {},
         "line 2: bad value for view-depth (a whole number of units from 1 to 10000000 "
         "expected)"},
        {"view-depth past its top",
         items + "view-depth 10000001\n",
         {},
         "line 2: bad value for view-depth"},
        {"view-depth not whole",
         items + "view-depth 2.5\n",
         {},
         "line 2: bad value for view-depth"},
        {"renderer unknown",
         items + "\n\nrenderer fast\n",
         {},
         "line 4: bad value for renderer (designed or lod expected)"},
        {"ground-clearance", items + "ground-clearance 2\n", Clearance(2.0f), none},
        {"ground-clearance off", items + "ground-clearance off\n", Clearance(-1.0f), none},
        {"ground-clearance below 0",
         items + "ground-clearance -3\n",
         {},
         "line 2: bad value for ground-clearance (off or a number of units from 0 to 1000000 "
         "expected)"},
        {"sky on", items + "sky on\n", Sky(true), none},
        {"sky off", items + "sky off\n", Sky(false), none},
        {"sky blue", items + "sky blue\n", {}, "line 2: bad value for sky (on or off expected)"},
        {"speed", items + "speed 12.5\n", Given(&SceneSettings::speed, 12.5f), none},
        {"speed at its bottom", items + "speed 0.001\n", Given(&SceneSettings::speed, 0.001f),
         none},
        {"speed 0",
         items + "speed 0\n",
         {},
         "line 2: bad value for speed (a number of units a second from 0.001 to 1000000 "
         "expected)"},
        {"speed-follows-height on", items + "speed-follows-height on\n",
         Given(&SceneSettings::speedFollowsHeight, true), none},
        {"speed-follows-height off", items + "speed-follows-height off\n",
         Given(&SceneSettings::speedFollowsHeight, false), none},
        {"speed-follows-height 2",
         items + "speed-follows-height 2\n",
         {},
         "line 2: bad value for speed-follows-height (on or off expected)"},
        {"grid off", items + "grid off\n", Given(&SceneSettings::grid, false), none},
        {"grid on", items + "grid on\n", Given(&SceneSettings::grid, true), none},
        {"grid fine", items + "grid fine\n", {}, "line 2: bad value for grid (on or off expected)"},
        {"nodata grey", items + "nodata grey\n", Given(&SceneSettings::nodata, NodataLook::Grey),
         none},
        {"nodata hide", items + "nodata hide\n", Given(&SceneSettings::nodata, NodataLook::Hide),
         none},
        {"nodata gray",
         items + "nodata gray\n",
         {},
         "line 2: bad value for nodata (grey or hide expected)"},
        {"the frame's metres",
         items + "frame-ground-x 29.5\nframe-ground-z 30.25\nframe-height-scale 4.5\n"
                 "frame-height-offset -1437.5\n",
         Metres(29.5f, 30.25f, 4.5f, -1437.5f), none},
        {"the frame's reference system, blanks and all",
         items + "frame-crs WGS 84 / UTM zone 32N  \n",
         Given(&SceneSettings::frameCrs, std::string("WGS 84 / UTM zone 32N")), none},
        {"frame points, each line one more, in the double precision of a degree",
         items + "frame-point 0 0 6.123456789 49.987654321\nframe-point 64 0 -179.5 -89.25\n",
         Given(&SceneSettings::framePoints,
               std::vector<FramePoint>{{0, 0, 6.123456789, 49.987654321}, {64, 0, -179.5, -89.25}}),
         none},
        {"a frame point's longitude beyond 180",
         items + "frame-point 0 0 180.5 49\n",
         {},
         "line 2: bad value for frame-point (four numbers X Z LONGITUDE LATITUDE"},
        {"a frame point of three numbers",
         items + "frame-point 0 0 6\n",
         {},
         "line 2: bad value for frame-point"},
        {"a ground of no metres",
         items + "frame-ground-x 0\n",
         {},
         "line 2: bad value for frame-ground-x (a number of metres a unit from 0.0001 to "
         "10000000 expected)"},
        {"scale-bar on", items + "scale-bar on\n", Given(&SceneSettings::scaleBar, true), none},
        {"scale-bar big", items + "scale-bar big\n", {}, "line 2: bad value for scale-bar"},
        {"an unknown name", items + "haze blue\n", {}, "line 2: unknown setting \"haze\""},
        {"words after the texture name", "Map.raw 64 64 4 T.tga view-depth 900\n", Depth(900),
         none},
        {"fewer than five items: no settings", "Map.raw 64 64\nview-depth 900\n", {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string path = folder.Write("map.scene", c.content);
        std::vector<std::string> warnings;
        SceneDescription scene = ReadScene(path, &warnings);
        ExpectSameSettings(scene.settings, c.expected);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind("veltra: " + path + " " + c.warning, 0), 0u) << warnings[0];
        }
    }
}

// The scene file's path is the user's: a warning that names it escapes it, as it does the
// setting's name.
TEST(SceneSettings, AWarningEscapesTheScenePath) {
    TempFolder folder;
    // With the scene's folder as working folder the path can be a bare name, so the whole warning
    // is known in advance; a temporary folder's path would vary.
    InWorkingFolder work(folder.Path());
    // The hexadecimal escapes end where they should because the next characters, a bracket and a
    // space, are not hexadecimal digits. A letter from a to f there would be read as part of the
    // escape.
    folder.Write("map\x1b[1m.scene", std::string(kItems) + "haze\x07 blue\n");
    std::vector<std::string> warnings;
    ReadScene("map\x1b[1m.scene", &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    // The doubled backslashes are single ones in the text: each control byte must appear as four
    // visible characters, such as \x07.
    EXPECT_EQ(warnings[0],
              "veltra: map\\x1b[1m.scene line 2: unknown setting \"haze\\x07\", ignored");
}

// What the scene generator and the importer write is read back to the same scene; a scene that
// gives no setting is written as the designed single line.
TEST(SceneSettings, AFormattedSceneReadsBackTheSame) {
    SceneDescription designed{"Valley.raw", 512, 512, 8, "Valley.tga", {}};
    EXPECT_EQ(FormatSceneFile(designed), "Valley.raw 512 512 8 Valley.tga\n");

    SceneDescription full{"dem.raw", 2054, 1030, 2, "dem.tga", Position(511.75f, 1234.5f, 3000.1f)};
    full.settings.startTarget = SettingPoint{1.0f / 3.0f, -0.0001f, 16777216.0f};
    full.settings.viewDepth = 7321;
    full.settings.renderer = TerrainRenderer::Lod;
    full.settings.groundClearance = 2.5f;
    full.settings.sky = true;
    full.settings.speed = 12.34f;
    full.settings.speedFollowsHeight = true;
    full.settings.grid = false;
    full.settings.memoryBudget = 3000;
    full.settings.nodata = NodataLook::Hide;
    full.settings.frameGroundX = 30.000001f;
    full.settings.frameGroundZ = 29.75f;
    full.settings.frameHeightScale = 0.123456f;
    full.settings.frameHeightOffset = -12.5f;
    full.settings.frameCrs = "WGS 84 / UTM zone 25S";
    // A grid of 9 x 9 points, as the importer writes for a map of up to 512 units a side.
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            full.settings.framePoints.push_back({column * 12.75, row * 128.0,
                                                 -34.9157593779278 + column * 0.0112,
                                                 -7.95023078406605 - row * 0.011187});
        }
    }
    full.settings.scaleBar = true;
    TempFolder folder;
    std::string path = folder.Write("dem.scene", FormatSceneFile(full));
    std::vector<std::string> warnings;
    SceneDescription read = ReadScene(path, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(read.heightmapFile, full.heightmapFile);
    EXPECT_EQ(read.width, full.width);
    EXPECT_EQ(read.height, full.height);
    EXPECT_EQ(read.step, full.step);
    EXPECT_EQ(read.textureFile, full.textureFile);
    ExpectSameSettings(read.settings, full.settings);
}

// A whole start-up on the scripted platform, closed after its first frame, in a folder of
// `options` as options.txt, a flat 64 x 64 map and `scene` as the scene file it names; gives
// the diagnostics lines it wrote. With `shots`, F12 is pressed after the first frame, the
// window closed after the second, and the picture goes to the folder `shots`.
std::vector<std::string> StartUp(const std::string& options, const std::string& scene,
                                 const TempFolder* shots = nullptr) {
    TempFolder folder;
    folder.Write("options.txt",
                 shots == nullptr ? options : options + "\nscreenshot-folder " + shots->Path());
    folder.Write("Map.raw", std::string(64 * 64, '\x20'));
    folder.Write("map.scene", scene);
    // A texture the viewer reads: 2 x 2 white pixels, so that the run shows no box.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    folder.Write("T.tga", std::string(reinterpret_cast<const char*>(header), 18) +
                              std::string(2 * 2 * 3, '\xff'));
    ResetPlatformScript();
    ResetAppGlobals();
    WindowMessage close{nullptr, MessageKind::Close, 0, 0, 0};
    if (shots == nullptr) {
        Script().messagesAtSwap = {{1, close}};
    } else {
        Script().messagesAtSwap = {{1, KeyPress(PressedKey::F12)}, {2, close}};
    }
    InWorkingFolder work(folder.Path());
    CapturedDiagnostics diagnostics;
    EXPECT_EQ(ProgramMain("map.scene"), 0);
    return diagnostics.Lines();
}

// The share of a picture's pixels that are not black.
double LitShare(const PngPicture& picture) {
    std::size_t lit = 0;
    for (std::size_t at = 0; at + 2 < picture.pixels.size(); at += 3) {
        lit +=
            picture.pixels[at] != 0 || picture.pixels[at + 1] != 0 || picture.pixels[at + 2] != 0;
    }
    return static_cast<double>(lit) / (static_cast<double>(picture.width) * picture.height);
}

// The point `distance` away from `eye` on the compass heading (degrees clockwise from north,
// -z) at `elevation` degrees above the horizon.
Vector3 Aimed(const Vector3& eye, double heading, double elevation, double distance) {
    double level = distance * std::cos(Radians(elevation));
    return Vector3(eye.x + static_cast<float>(level * std::sin(Radians(heading))),
                   eye.y + static_cast<float>(distance * std::sin(Radians(elevation))),
                   eye.z - static_cast<float>(level * std::cos(Radians(heading))));
}

// A whole start-up on the scripted platform: options.txt's settings win over the scene's, the
// scene's over the defaults; the view depth is the larger of the two; the designed files
// leave everything designed. A start view that looks straight down or up (or more steeply
// than the mouse turns, 89 degrees), or at its own eye, is corrected with a warning naming the
// line: tilted back to 89 degrees on its heading (north when it has none), or looking north,
// as far as the designed view looks. The camera starts there and Home returns there.
TEST(SceneSettings, OptionsWinOverTheSceneAndTheSceneOverTheDefaults) {
    const std::string scene = std::string(kItems) +
                              "start-position 30 400 900\nstart-target 30 0 20\nview-depth "
                              "5000\nrenderer lod\n";
    struct Case {
        const char* name;
        std::string options;
        std::string scene;
        TerrainRenderer renderer;
        int viewDepth;
        Vector3 eye;
        Vector3 lookAt;
        std::string warning = ""; // the one warning after "veltra: map.scene "; empty: none
        bool groundInView = true; // false: the view looks up, or level above the far plane
    };
    const std::string items = kItems;
    const double designedDistance = std::sqrt(255.0 * 255.0 + 120.0 * 120.0);
    // Over the map (x and z from 0 to 28), so that a view of no ground from there stays.
    const Vector3 high(20.0f, 400.0f, 20.0f);
    const Vector3 eye(30.0f, 400.0f, 900.0f);
    const Vector3 lookAt(30.0f, 0.0f, 20.0f);
    const TerrainRenderer designed = TerrainRenderer::Designed;
    const TerrainRenderer lod = TerrainRenderer::Lod;
    const std::vector<Case> cases = {
        {"the designed files", "320 240 1000 24 0", kItems, designed, 1000, StartEye(),
         StartLookAt()},
        {"the scene's settings", "320 240 1000 24 0", scene, lod, 5000, eye, lookAt},
        {"options.txt's renderer wins", "320 240 1000 24 0\nrenderer designed\n", scene, designed,
         5000, eye, lookAt},
        {"a deeper view in options.txt stays", "320 240 8000 24 0", scene, lod, 8000, eye, lookAt},
        {"only a target", "320 240 1000 24 0", std::string(kItems) + "start-target 5 6 7\n",
         designed, 1000, StartEye(), Vector3(5.0f, 6.0f, 7.0f)},
        {"a start view straight down", "320 240 1000 24 0",
         items + "start-position 20 400 20\nstart-target 20 0 20\n", designed, 1000, high,
         Aimed(high, 0.0, -89.0, designedDistance),
         "line 3: start-target makes the start view look down more steeply than 89 degrees, "
         "which the view cannot turn from; it looks 89 degrees below the horizon instead"},
        {"an eye straight above the designed target", "320 240 1000 24 0",
         items + "\nstart-position 0 50 0\n", designed, 1000, Vector3(0.0f, 50.0f, 0.0f),
         Aimed(Vector3(0.0f, 50.0f, 0.0f), 0.0, -89.0, designedDistance),
         "line 3: start-position makes the start view look down more steeply than 89 degrees"},
        {"a start view straight up", "320 240 1000 24 0",
         items + "start-position 20 400 20\nstart-target 20 900 20\n", designed, 1000, high,
         Aimed(high, 0.0, 89.0, designedDistance),
         "line 3: start-target makes the start view look up more steeply than 89 degrees, which "
         "the view cannot turn from; it looks 89 degrees above the horizon instead",
         false},
        {"steeper than 89 degrees keeps its heading", "320 240 1000 24 0",
         items + "start-target 20 0 20.5\nstart-position 20 400 20\n", designed, 1000, high,
         Aimed(high, 180.0, -89.0, designedDistance), "line 2: start-target makes the start view"},
        {"a target at the eye", "320 240 1000 24 0",
         items + "start-position 20 400 20\nstart-target 20 400 20\n", designed, 1000, high,
         Aimed(high, 0.0, 0.0, designedDistance),
         "line 3: start-target makes the start position and the start target one point, from "
         "which the view has no direction; it looks north instead",
         false},
        {"beside the map, looking away from it", "320 240 1000 24 0",
         items + "start-position 60 50 10\nstart-target 100 50 10\n", designed, 1000,
         Vector3(28.0f, 50.0f, 10.0f), Vector3(68.0f, 50.0f, 10.0f),
         "line 2: start-position puts the start view beside the map, looking where none of it "
         "is; the eye is moved onto the map's edge, to x 28 y 50 z 10, and the point it looks at "
         "with it",
         false},
        {"beside the map, looking at it", "320 240 1000 24 0",
         items + "start-position 60 50 10\nstart-target 14 32 14\n", designed, 1000,
         Vector3(60.0f, 50.0f, 10.0f), Vector3(14.0f, 32.0f, 14.0f)},
        {"only the target, turning the designed eye away from the map", "320 240 1000 24 0",
         items + "start-target -300 255 120\n", designed, 1000, Vector3(0.0f, 255.0f, 28.0f),
         Vector3(-300.0f, 255.0f, 28.0f),
         "line 2: start-target puts the start view beside the map, looking where none of it is; "
         "the eye is moved onto the map's edge, to x 0 y 255 z 28",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder shots;
        std::vector<std::string> lines;
        for (const std::string& line : StartUp(c.options, c.scene, &shots)) {
            if (line.rfind("veltra: map.scene ", 0) == 0) {
                lines.push_back(line);
            }
        }
        if (c.warning.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("veltra: map.scene " + c.warning, 0), 0u) << lines[0];
        }
        EXPECT_EQ(appContext.settings.renderer, c.renderer);
        EXPECT_EQ(appContext.viewDepth, c.viewDepth);
        const Vector3& start = appContext.startView.eye;
        EXPECT_FLOAT_EQ(start.x, c.eye.x);
        EXPECT_FLOAT_EQ(start.y, c.eye.y);
        EXPECT_FLOAT_EQ(start.z, c.eye.z);
        EXPECT_NEAR(appContext.startView.lookAt.x, c.lookAt.x, 1e-4f);
        EXPECT_NEAR(appContext.startView.lookAt.y, c.lookAt.y, 1e-4f);
        EXPECT_NEAR(appContext.startView.lookAt.z, c.lookAt.z, 1e-4f);
        EXPECT_EQ(Script().errorBoxes.size(), 0u);
        // The camera starts at the start view (where Home puts it back), with a direction that
        // the look-at can use: finite, and at least a degree off the vertical.
        const Camera& camera = appContext.camera;
        Vector3 direction = camera.view - camera.position;
        EXPECT_FLOAT_EQ(camera.view.y, appContext.startView.lookAt.y);
        ASSERT_TRUE(std::isfinite(direction.Length()));
        ASSERT_GT(direction.Length(), 0.0f);
        EXPECT_LE(std::fabs(direction.y) / direction.Length(),
                  static_cast<float>(std::sin(Radians(89.0))) + 1e-6f);
        // The picture is not black where the view reaches the ground: the grid or the terrain
        // lights more than the frame rate's text (a quarter of a percent of the pixels).
        std::vector<std::string> pictures = FolderContents(shots.Path());
        ASSERT_EQ(pictures.size(), 1u);
        PngPicture picture = ReadPng(shots.File(pictures[0]));
        ASSERT_TRUE(picture.valid);
        if (c.groundInView) {
            EXPECT_GT(LitShare(picture), 0.005) << "a black picture";
        }
    }
}

// The scene's ground clearance and sky, as the importer writes them, yield to options.txt's;
// any scene setting makes the run one with settings, which shows the keys hint.
TEST(SceneSettings, ClearanceAndSkyYieldToTheOptionsAndAnySceneSettingArmsTheKeysHint) {
    const std::string items = kItems;
    struct Case {
        const char* name;
        std::string options;
        std::string scene;
        float clearance;
        bool sky;
        bool hint;
        int memoryBudget = static_cast<int>(kMemoryBudgetSetting.byDefault);
    };
    const std::vector<Case> cases = {
        {"the designed files", "320 240 1000 24 0", items, kGroundClearanceOff, false, false},
        {"the importer's", "320 240 1000 24 0", items + "ground-clearance 2\nsky on\n", 2.0f, true,
         true},
        {"options.txt's win", "320 240 1000 24 0\nground-clearance 5\nsky off\n",
         items + "ground-clearance 2\nsky on\n", 5.0f, false, true},
        {"another scene setting", "320 240 1000 24 0", items + "view-depth 3000\n",
         kGroundClearanceOff, false, true},
        {"the scene's memory budget", "320 240 1000 24 0", items + "memory-budget 2000\n",
         kGroundClearanceOff, false, true, 2000},
        {"options.txt's memory budget wins", "320 240 1000 24 0\nmemory-budget 100\n",
         items + "memory-budget 2000\n", kGroundClearanceOff, false, true, 100},
    };
    const std::string scaled = items + "scale-bar on\n";
    EXPECT_TRUE((StartUp("320 240 1000 24 0", scaled), appContext.settings.scaleBar));
    EXPECT_FALSE(
        (StartUp("320 240 1000 24 0\nscale-bar off\n", scaled), appContext.settings.scaleBar));
    EXPECT_FALSE((StartUp("320 240 1000 24 0", items), appContext.settings.scaleBar));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartUp(c.options, c.scene);
        EXPECT_FLOAT_EQ(appContext.settings.groundClearance, c.clearance);
        EXPECT_EQ(appContext.settings.sky, c.sky);
        EXPECT_EQ(appContext.settingsGiven, c.hint);
        EXPECT_EQ(appContext.runTimeView.hintArmed, c.hint);
        EXPECT_EQ(appContext.settings.memoryBudget, c.memoryBudget);
    }
}

// Only the scene's own nodata line makes the 16-bit map's 65535 nodata; options.txt's nodata
// changes the look it is drawn with, winning over the scene's, and never marks nodata itself.
TEST(SceneSettings, OnlyTheSceneMarksNodataAndOptionsChoosesItsLook) {
    const std::string items = "Map.r16 64 64 4 T.tga\n";
    struct Case {
        const char* name;
        std::string options;
        std::string scene;
        bool marked;
        NodataLook look;
    };
    const std::vector<Case> cases = {
        {"no nodata line", "320 240 1000 24 0", items, false, NodataLook::Grey},
        {"options.txt alone", "320 240 1000 24 0\nnodata hide\n", items, false, NodataLook::Hide},
        {"the scene's grey", "320 240 1000 24 0", items + "nodata grey\n", true, NodataLook::Grey},
        {"the scene's hide", "320 240 1000 24 0", items + "nodata hide\n", true, NodataLook::Hide},
        {"options.txt's look wins", "320 240 1000 24 0\nnodata grey\n", items + "nodata hide\n",
         true, NodataLook::Grey},
    };
    // A map of 16-bit samples at 10 units whose west half is 65535.
    std::string samples;
    for (int z = 0; z < 64; ++z) {
        for (int x = 0; x < 64; ++x) {
            samples += x < 32 ? std::string("\xff\xff", 2) : std::string("\x00\x0a", 2);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("options.txt", c.options);
        folder.Write("Map.r16", samples);
        folder.Write("map.scene", c.scene);
        ResetPlatformScript();
        ResetAppGlobals();
        Script().messagesAtSwap = {{1, WindowMessage{nullptr, MessageKind::Close, 0, 0, 0}}};
        InWorkingFolder work(folder.Path());
        CapturedDiagnostics diagnostics;
        ASSERT_EQ(ProgramMain("map.scene"), 0);
        EXPECT_EQ(appContext.settings.nodataLook, c.look);
        EXPECT_EQ(terrain.nodata.Any(), c.marked);
        // The west half at the east half's 10 units when nodata, at 65535 / 256 when not.
        float height = 0.0f;
        ASSERT_TRUE(terrain.HeightAt(10.0f, 10.0f, &height));
        EXPECT_FLOAT_EQ(height, c.marked ? 10.0f : 65535.0f / 256.0f);
    }
}

// The frame's points give the run its geography only when they make a whole grid; points
// that do not are named once on standard error and give none, the frame's metres kept.
TEST(SceneSettings, FramePointsThatMakeNoGridGiveNoGeographyWithAWarning) {
    const std::string metres = std::string(kItems) + "frame-ground-x 30\nframe-ground-z 30\n";
    const std::string square = "frame-point 0 0 6 50\nframe-point 60 0 6.1 50\n"
                               "frame-point 0 60 6 49.9\n";
    struct Case {
        const char* name;
        std::string scene;
        bool geography;
    };
    const std::vector<Case> cases = {
        {"a grid of 2 x 2", metres + square + "frame-point 60 60 6.1 49.9\n", true},
        {"a corner missing", metres + square, false},
        {"a point twice", metres + square + "frame-point 0 0 6 50\n", false},
        {"one row alone", metres + "frame-point 0 0 6 50\nframe-point 60 0 6.1 50\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        for (const std::string& line : StartUp("320 240 1000 24 0", c.scene)) {
            if (line.find("frame-point") != std::string::npos) {
                warnings.push_back(line);
            }
        }
        EXPECT_EQ(appContext.settings.frame.HasGeography(), c.geography);
        EXPECT_TRUE(appContext.settings.frame.HasGround());
        const std::vector<std::string> warned = {
            "veltra: scene file \"map.scene\": has frame-point lines that make no whole grid of at "
            "least 2 x 2 points; no latitude and longitude are shown"};
        EXPECT_EQ(warnings, c.geography ? std::vector<std::string>{} : warned);
    }
}

// The scene's speed, speed-follows-height and grid, as the importer writes them, yield to
// options.txt's; the camera starts at the speed taken, and a speed that follows the height takes
// the start view's height above the ground (the map's 32, under an eye at 40) as its reference.
TEST(SceneSettings, SpeedAndGridYieldToTheOptionsAndTheStartViewGivesTheReferenceHeight) {
    const std::string items = kItems;
    const std::string imported = items +
                                 "start-position 30 40 30\nstart-target 30 32 20\nspeed 7.5\n"
                                 "speed-follows-height on\ngrid off\n";
    struct Case {
        const char* name;
        std::string options;
        std::string scene;
        float speed;
        bool follows;
        bool grid;
        float referenceHeight;
    };
    const std::vector<Case> cases = {
        {"the designed files", "320 240 1000 24 0", items, kDesignedSpeed, false, true, 0.0f},
        {"the importer's", "320 240 1000 24 0", imported, 7.5f, true, false, 8.0f},
        {"options.txt's win", "320 240 1000 24 0\nspeed 20\nspeed-follows-height off\ngrid on\n",
         imported, 20.0f, false, true, 0.0f},
        {"options.txt's speed, the scene's following", "320 240 1000 24 0\nspeed 20\n", imported,
         20.0f, true, false, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& line : StartUp(c.options, c.scene)) {
            EXPECT_EQ(line.find("line "), std::string::npos) << "a setting refused: " << line;
        }
        EXPECT_FLOAT_EQ(appContext.settings.speed, c.speed);
        EXPECT_FLOAT_EQ(appContext.camera.speed, c.speed);
        EXPECT_EQ(appContext.settings.speedFollowsHeight, c.follows);
        EXPECT_EQ(appContext.settings.grid, c.grid);
        EXPECT_FLOAT_EQ(appContext.speedReferenceHeight, c.referenceHeight);
    }
}

} // namespace
