#include "app/frame.h"
#include "app/ground_clearance.h"
#include "app/height_speed.h"
#include "app/key_overlays.h"
#include "app/main_loop.h"
#include "app/orbit_view.h"
#include "app/position_line.h"
#include "app/renderer_table.h"
#include "app/run_time_keys.h"
#include "app/sky.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "tests/app/shell_fixture.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/key_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"

#include "platform/gl.h"
#include "tests/terrain/terrain_load.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ViewKeys = ShellFixture;

// A slope: the sample at column x and row z is x + z, so the mesh's surface is y = x + z on
// every patch (7 x 7 patches at step 4, over x and z from 0 to 28).
void LoadSlope() {
    TempFolder folder;
    std::string samples(64 * 64, '\0');
    for (int z = 0; z < 64; ++z) {
        for (int x = 0; x < 64; ++x) {
            samples[z * 64 + x] = static_cast<char>(x + z);
        }
    }
    ASSERT_TRUE(LoadHeightmap(&terrain, folder.Write("slope.raw", samples).c_str(), 64, 64, 4));
}

std::vector<GLubyte> Picture(int width, int height) {
    std::vector<GLubyte> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(ViewKeys, HeightAndHeadingAtKnownPositions) {
    LoadSlope();
    struct Case {
        const char* what;
        Vector3 eye;
        Vector3 lookAt;
        bool overTerrain;
        float aboveGround;
        int heading;
    };
    const std::vector<Case> cases = {
        {"north, over a patch corner", {8, 50, 12}, {8, 40, 0}, true, 30.0f, 0},
        {"east, inside a triangle", {20.5f, 60, 3.25f}, {30, 60, 3.25f}, true, 36.25f, 90},
        {"south", {5, 30, 5}, {5, 30, 15}, true, 20.0f, 180},
        {"west", {27, 90, 1}, {0, 80, 1}, true, 62.0f, 270},
        {"north-east", {14, 40, 14}, {24, 40, 4}, true, 12.0f, 45},
        {"south-west, below the surface", {3, 2, 5}, {0, 2, 8}, true, -6.0f, 225},
        {"on the far corner", {28, 70, 28}, {28, 70, 20}, true, 14.0f, 0},
        {"past the map", {40, 80, 10}, {40, 80, 0}, false, 0.0f, 0},
        {"before the map", {-1, 80, 10}, {-2, 80, 10}, false, 0.0f, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appContext.camera.Place(c.eye.x, c.eye.y, c.eye.z, c.lookAt.x, c.lookAt.y, c.lookAt.z, 0.0f,
                                1.0f, 0.0f);
        CameraWhereabouts where = MeasureWhereabouts(appContext.camera, terrain, 1.0f);
        EXPECT_EQ(where.overTerrain, c.overTerrain);
        EXPECT_NEAR(where.aboveGround, c.aboveGround, 1e-4f);
        EXPECT_FLOAT_EQ(where.aboveZero, c.eye.y);
        EXPECT_EQ(where.heading, c.heading);
        EXPECT_FLOAT_EQ(where.speed, 50.0f);
    }
    appContext.camera.Place(10, 50, 6, 10, 40, 0, 0, 1, 0);
    char line[128];
    FormatPositionLine(MeasureWhereabouts(appContext.camera, terrain, 1.0f), line, sizeof line);
    EXPECT_STREQ(line, "x 10 z 6 ground 34 zero 50 heading 0 speed 50");
    appContext.camera.Place(-5, 50, 6, 10, 40, 6, 0, 1, 0);
    FormatPositionLine(MeasureWhereabouts(appContext.camera, terrain, 1.0f), line, sizeof line);
    EXPECT_STREQ(line, "x -5 z 6 ground - zero 50 heading 90 speed 50");
}

// Runs the message loop for 20 frames of 20 ms with W held, then closes the window.
void FlyWithWHeld() {
    Script().heldKeys = {Key::W};
    Script().clockReadings.clear();
    for (std::uint32_t frame = 0; frame < 21; ++frame) {
        Script().clockReadings.push_back(1000 + 20 * frame); // the frame timer's tick
        Script().clockReadings.push_back(1000 + 20 * frame); // the move interval
    }
    Script().messagesAtSwap = {
        {Script().bufferSwaps + 20, WindowMessage{nullptr, MessageKind::Close, 0, 0, 0}}};
    EXPECT_EQ(RunMessageLoop(), 0);
}

// W held for 20 frames of 20 ms at 50 units a second, diving down the slope's rising side, and
// east past its far edge: with a clearance of 2 the camera ends 2 above the ground, having slid
// on along it, and beside the map 2 above the nearest edge's ground; without one it ends below
// the surface, as designed.
TEST_F(ViewKeys, GroundClearanceKeepsTheCameraAboveTheSlope) {
    struct Dive {
        const char* what;
        Vector3 eye;
        Vector3 lookAt;
        float beyondX; // the flight ends east of this
    };
    const Dive dives[] = {
        {"up the slope", {4, 30, 4}, {5, 29, 5}, 12.0f},
        {"past the east edge", {26, 50, 14}, {27, 48, 14}, 30.0f},
    };
    for (const Dive& dive : dives) {
        for (float clearance : {2.0f, kGroundClearanceOff}) {
            SCOPED_TRACE(testing::Message() << dive.what << ", clearance " << clearance);
            // Each pass starts as the fixture does; the earlier pass's loop ended the window.
            TearDown();
            SetUp();
            LoadSlope();
            appContext.settings.groundClearance = clearance;
            appContext.camera.Place(dive.eye.x, dive.eye.y, dive.eye.z, dive.lookAt.x,
                                    dive.lookAt.y, dive.lookAt.z, 0, 1, 0);
            FlyWithWHeld();
            const Vector3& eye = appContext.camera.position;
            EXPECT_GT(eye.x, dive.beyondX);
            // On along the dive's heading.
            float heading = (dive.lookAt.z - dive.eye.z) / (dive.lookAt.x - dive.eye.x);
            EXPECT_NEAR(eye.z, dive.eye.z + heading * (eye.x - dive.eye.x), 1e-3f);
            // The slope's y = x + z, and beside the map the nearest edge point's.
            float ground = std::min(eye.x, 28.0f) + std::min(eye.z, 28.0f);
            if (clearance > 0.0f) {
                EXPECT_NEAR(eye.y, ground + 2.0f, 1e-3f);
            } else {
                EXPECT_LT(eye.y, ground - 5.0f);
            }
        }
    }
}

// W held for 20 frames of 20 ms flying level over a flat map at height 0 (18 moves of 20 ms:
// the first frames have no interval measured yet): with speed-follows-height the camera flies at
// its speed times the eye's height over the reference height of 10, held from 1/20 to 4 times; the
// speed keys' doubling multiplies it; with the setting off, or no reference height, the speed is
// the camera's at any height.
TEST_F(ViewKeys, SpeedFollowsTheHeightAboveTheGroundWithinItsLimits) {
    struct Case {
        const char* what;
        bool follows;
        float referenceHeight;
        float eyeHeight;
        PressedKey speedKey; // pressed before the flight; None for none
        float speed;
        float factor;
    };
    const PressedKey none = PressedKey::None;
    const Case cases[] = {
        {"at the reference height", true, 10.0f, 10.0f, none, 50.0f, 1.0f},
        {"half as high", true, 10.0f, 5.0f, none, 50.0f, 0.5f},
        {"twice as high", true, 10.0f, 20.0f, none, 50.0f, 2.0f},
        {"near the ground: 1/20 at least", true, 10.0f, 0.1f, none, 50.0f, 0.05f},
        {"high above: 4 times at most", true, 10.0f, 400.0f, none, 50.0f, 4.0f},
        {"doubled by PageUp", true, 10.0f, 5.0f, PressedKey::PageUp, 100.0f, 0.5f},
        {"halved by PageDown", true, 10.0f, 400.0f, PressedKey::PageDown, 25.0f, 4.0f},
        {"no reference height", true, 0.0f, 5.0f, none, 50.0f, 1.0f},
        {"off, as designed", false, 10.0f, 400.0f, none, 50.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        TempFolder folder;
        std::string map = folder.Write("flat.raw", std::string(256 * 256, '\0'));
        ASSERT_TRUE(LoadHeightmap(&terrain, map.c_str(), 256, 256, 4));
        appContext.settings.speedFollowsHeight = c.follows;
        appContext.speedReferenceHeight = c.referenceHeight;
        if (c.speedKey != none) {
            Press(c.speedKey);
        }
        appContext.camera.Place(100, c.eyeHeight, 500, 100, c.eyeHeight, 400, 0, 1, 0);
        FlyWithWHeld();
        float distance = 18 * 0.02f * c.speed * c.factor;
        EXPECT_NEAR(500.0f - appContext.camera.position.z, distance, 1e-3f * distance);
        EXPECT_FLOAT_EQ(appContext.camera.position.y, c.eyeHeight);
        EXPECT_FLOAT_EQ(appContext.camera.speed, c.speed) << "the speed keys' speed, unscaled";
    }
}

// The reference height is the eye's height above the floor, beside the map the nearest edge's,
// and none below the ground or over no terrain.
TEST_F(ViewKeys, TheSpeedsReferenceHeightIsTheEyesHeightAboveTheFloor) {
    EXPECT_EQ(SpeedReferenceHeight(appContext.camera, terrain, 1.0f), 0.0f) << "no terrain";
    LoadSlope();
    struct Case {
        const char* what;
        Vector3 eye;
        float verticalScale;
        float reference;
    };
    const Case cases[] = {
        {"over the slope", {8, 50, 12}, 1.0f, 30.0f},
        {"over the slope stretched twice", {8, 50, 12}, 2.0f, 10.0f},
        {"beside the map", {40, 80, 10}, 1.0f, 42.0f},
        {"below the ground", {3, 2, 5}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appContext.camera.Place(c.eye.x, c.eye.y, c.eye.z, c.eye.x, c.eye.y, c.eye.z - 1, 0, 1, 0);
        EXPECT_NEAR(SpeedReferenceHeight(appContext.camera, terrain, c.verticalScale), c.reference,
                    1e-4f);
    }
}

// The green pixels of a picture: the reference grid's.
int GreenPixels(const std::vector<GLubyte>& picture) {
    int green = 0;
    for (std::size_t at = 0; at + 2 < picture.size(); at += 3) {
        green += picture[at + 1] > 100 && picture[at] < 60 && picture[at + 2] < 60 ? 1 : 0;
    }
    return green;
}

// With no terrain the designed view shows the reference grid alone; grid off leaves it out and
// draws nothing else differently; on again, the designed picture comes back bit for bit.
TEST_F(ViewKeys, TheReferenceGridOnlyWithTheSetting) {
    appContext.showFrameRate = false;
    appContext.camera.Place(0, 20, 30, 0, 0, 0, 0, 1, 0);
    DrawFrame();
    std::vector<GLubyte> designed = Picture(kWidth, kHeight);
    EXPECT_GT(GreenPixels(designed), kWidth * kHeight / 20);
    appContext.settings.grid = false;
    DrawFrame();
    std::vector<GLubyte> without = Picture(kWidth, kHeight);
    EXPECT_EQ(std::count(without.begin(), without.end(), 0), static_cast<long>(without.size()))
        << "a black picture";
    appContext.settings.grid = true;
    DrawFrame();
    EXPECT_EQ(Picture(kWidth, kHeight), designed);
}

// The font image of these tests: every texel lit, so that each glyph draws a solid quad.
void BuildLitFont() {
    TempFolder folder;
    TgaLayout layout;
    layout.width = 16;
    layout.height = 16;
    folder.Write("font.tga", TgaFile(layout, std::string(16 * 16 * 3, '\xC0')));
    InWorkingFolder work(folder.Path());
    appContext.font.Build("font.tga", 16, 16);
}

// The rows of a picture that differ between two pictures, as the fraction of the height from
// the bottom at which the lowest and highest differing rows lie.
struct ChangedRows {
    int lowest = -1;
    int highest = -1;
};

ChangedRows RowsThatDiffer(const std::vector<GLubyte>& a, const std::vector<GLubyte>& b, int width,
                           int height) {
    ChangedRows rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            std::size_t at = static_cast<std::size_t>(y) * width * 3 + x;
            if (a[at] != b[at]) {
                rows.lowest = rows.lowest < 0 ? y : rows.lowest;
                rows.highest = y;
                break;
            }
        }
    }
    return rows;
}

// F3 draws its line along the top of the picture and F1 its panel over the middle; a second
// press of each hides it, and the picture is the one before, bit for bit.
TEST_F(ViewKeys, F1AndF3OverlaysAreDrawnAndHiddenAgain) {
    BuildLitFont();
    DrawFrame();
    std::vector<GLubyte> plain = Picture(kWidth, kHeight);
    struct Case {
        PressedKey key;
        float lowest; // the changed rows lie between these parts of the height
        float highest;
    };
    for (const Case& c : {Case{PressedKey::F3, 0.9f, 1.0f}, Case{PressedKey::F1, 0.05f, 0.9f}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        Press(c.key);
        DrawFrame();
        ChangedRows rows = RowsThatDiffer(plain, Picture(kWidth, kHeight), kWidth, kHeight);
        ASSERT_GE(rows.lowest, 0) << "nothing was drawn";
        EXPECT_GE(rows.lowest, static_cast<int>(c.lowest * kHeight));
        EXPECT_LE(rows.highest, static_cast<int>(c.highest * kHeight));
        Press(c.key);
        DrawFrame();
        EXPECT_EQ(Picture(kWidth, kHeight), plain);
    }
}

// The F3 line's rows: a line that fits is one row; a longer one breaks before a name within
// the overlay's 48 characters, else at a blank, else at 48.
TEST(PositionRows, ALongLineBreaksBeforeANameWithinTheWidth) {
    struct Case {
        const char* line;
        int row;
    };
    const Case cases[] = {
        {"x 10 z 6 ground 34 zero 50 heading 0 speed 50", 45},
        {"x 1234 z 1234 ground 1234 zero 1234 heading 359 speed 1000", 47},
        {"x 1234 z 1234 ground - zero 1234 heading 0 speed 1000 vertical x1.56", 42},
        {"x -12345 z -12345 ground 12345 zero 12345 heading 359", 41},
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk", 44},
        {"0123456789012345678901234567890123456789012345678901234567", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PositionRowLength(c.line, static_cast<int>(std::strlen(c.line))), c.row);
    }
}

// The pixels of `after` brighter than the same pixels of `before`, and those darker: where text
// and where a backdrop were drawn.
struct PictureChanges {
    int left = 1 << 30;
    int right = -1;
    int bottom = 1 << 30;
    int top = -1;
    void Take(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
};

void CompareBrightness(const std::vector<GLubyte>& before, const std::vector<GLubyte>& after,
                       int width, int height, PictureChanges* brighter, PictureChanges* darker) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            int was = before[at] + before[at + 1] + before[at + 2];
            int is = after[at] + after[at + 1] + after[at + 2];
            if (is > was + 60) {
                brighter->Take(x, y);
            } else if (is * 10 < was * 8) {
                darker->Take(x, y);
            }
        }
    }
}

// What pressing `key` changes in the frame's picture: where it grew brighter and darker.
void ChangesOfAKey(PressedKey key, int width, int height, PictureChanges* brighter,
                   PictureChanges* darker) {
    DrawFrame();
    std::vector<GLubyte> before = Picture(width, height);
    Press(key);
    DrawFrame();
    CompareBrightness(before, Picture(width, height), width, height, brighter, darker);
}

// F3's line at four-digit numbers stays inside the picture's width, in two rows; F1's text
// stays inside its backdrop, which the sky shows darkened.
TEST_F(ViewKeys, TheF3LineAndTheF1PanelStayInsideThePicture) {
    BuildLitFont();
    appContext.showFrameRate = false;
    appContext.camera.Place(1234, 1234, 1234, 1234, 1230, 1200, 0, 1, 0);
    appContext.camera.speed = 1000;
    PictureChanges text;
    PictureChanges unused;
    ChangesOfAKey(PressedKey::F3, kWidth, kHeight, &text, &unused);
    ASSERT_GE(text.right, 0) << "no line drawn";
    // The overlay's right margin, 10 of its 800 units.
    EXPECT_LT(text.right, kWidth - kWidth * 10 / 800) << "the line runs off the picture";
    // Two rows of 16 overlay units, 20 apart, from 10 below the top.
    EXPECT_LT(text.bottom, kHeight - kHeight * (10 + 16 + 20) / 600) << "one row only";
    Press(PressedKey::F3);

    appContext.settings.sky = true;
    PictureChanges letters;
    PictureChanges backdrop;
    ChangesOfAKey(PressedKey::F1, kWidth, kHeight, &letters, &backdrop);
    ASSERT_GE(letters.right, 0) << "no panel drawn";
    ASSERT_GE(backdrop.right, 0) << "no backdrop drawn";
    EXPECT_GT(letters.left, backdrop.left);
    EXPECT_LT(letters.right, backdrop.right) << "the text sticks out of the panel";
    EXPECT_GT(letters.bottom, backdrop.bottom);
    EXPECT_LT(letters.top, backdrop.top);
}

// With a scene's real-world frame, F3's metres line follows the two rows of a long line with
// its vertical factor, on a third row of its own, and all of it stays inside the width.
TEST_F(ViewKeys, F3sFrameLinesFollowTheRowsOfItsWrappedLine) {
    BuildLitFont();
    appContext.showFrameRate = false;
    appContext.camera.Place(1234, 1234, 1234, 1234, 1230, 1200, 0, 1, 0);
    appContext.camera.speed = 1000;
    appContext.verticalScale.Step(3);
    appContext.settings.frame.heightScale = 12.5;
    PictureChanges text;
    PictureChanges unused;
    ChangesOfAKey(PressedKey::F3, kWidth, kHeight, &text, &unused);
    ASSERT_GE(text.right, 0) << "no line drawn";
    EXPECT_LT(text.right, kWidth - kWidth * 10 / 800) << "a row runs off the picture";
    // Rows of 16 overlay units, 20 apart, from 10 below the top: the third row's bottom lies
    // half a step below the second's.
    EXPECT_LT(text.bottom, kHeight - kHeight * (10 + 16 + 20 + 10) / 600)
        << "the metres line is drawn over the second row";
    EXPECT_GT(text.bottom, kHeight - kHeight * (10 + 16 + 40 + 10) / 600) << "a fourth row";
}

// Eye 10 above a flat green map that reaches beyond the view depth of 100, looking along it.
void LookAcrossAFlatMap(int width, int height) {
    TempFolder folder;
    std::string map = folder.Write("flat.raw", std::string(256 * 256, '\0'));
    ASSERT_TRUE(LoadHeightmap(&terrain, map.c_str(), 256, 256, 4));
    appContext.viewDepth = 100;
    ConfigureProjection(width, height, appContext.viewDepth);
    appContext.camera.Place(2, 10, 2, 12, 10, 12, 0, 1, 0);
}

const GLubyte* PixelAt(const std::vector<GLubyte>& picture, int width, int x, int y) {
    return &picture[(static_cast<std::size_t>(y) * width + x) * 3];
}

// Off, the picture is the designed one: black above the terrain, the terrain pure green up to
// the view depth. On, the top is sky-coloured, the farthest terrain has faded towards the
// horizon, the near terrain is still green and the frame-rate corner is dark; off again, the
// designed picture comes back bit for bit.
TEST_F(ViewKeys, SkyAndFogOnlyWithTheSetting) {
    LookAcrossAFlatMap(kWidth, kHeight);
    DrawFrame();
    std::vector<GLubyte> designed = Picture(kWidth, kHeight);
    appContext.settings.sky = true;
    DrawFrame();
    std::vector<GLubyte> sky = Picture(kWidth, kHeight);
    appContext.settings.sky = false;
    DrawFrame();
    EXPECT_EQ(Picture(kWidth, kHeight), designed);

    int middle = kWidth / 2;
    const GLubyte* top = PixelAt(designed, kWidth, middle, kHeight - 1);
    EXPECT_EQ(top[0] + top[1] + top[2], 0);
    const GLubyte* skyTop = PixelAt(sky, kWidth, middle, kHeight - 1);
    EXPECT_GT(skyTop[2], 150);
    EXPECT_GT(skyTop[2], skyTop[0]);
    // The farthest terrain row: the highest green row of the designed picture.
    int far = kHeight / 2;
    while (far > 0 && PixelAt(designed, kWidth, middle, far)[1] != 255) {
        --far;
    }
    ASSERT_GT(far, 0);
    const GLubyte* near = PixelAt(sky, kWidth, middle, 0);
    EXPECT_LT(near[0], 10);
    EXPECT_GT(near[1], 245);
    const GLubyte* faded = PixelAt(sky, kWidth, middle, far);
    EXPECT_GT(faded[0], 150) << "the far terrain has faded towards the horizon's colour";
    EXPECT_NEAR(faded[0], kHorizonColour[0] * 255, 40);
    // The frame-rate overlay's corner: a dark band keeps the additive text readable there.
    const GLubyte* band = PixelAt(sky, kWidth, kWidth / 8, 4);
    EXPECT_LT(band[0] + band[1] + band[2], 3 * 60);
}

// The floor under a point: the slope's own height over the map, the nearest edge's off it,
// stretched with the vertical exaggeration; none without a map.
TEST_F(ViewKeys, FloorOffTheMapIsTheNearestEdgesGround) {
    float floor = 0.0f;
    EXPECT_FALSE(FloorHeight(terrain, 10.0f, 10.0f, 1.0f, &floor));
    LoadSlope();
    struct Case {
        const char* what;
        float x, z, verticalScale;
        float floor;
    };
    const std::vector<Case> cases = {
        {"over the map", 10.5f, 7.25f, 1.0f, 17.75f},
        {"on the far corner", 28.0f, 28.0f, 1.0f, 56.0f},
        {"past the east edge", 40.0f, 10.0f, 1.0f, 38.0f},
        {"before the west edge", -300.0f, 5.0f, 1.0f, 5.0f},
        {"beyond a corner", 90.0f, -40.0f, 1.0f, 28.0f},
        {"over the map, stretched", 10.0f, 6.0f, 2.0f, 32.0f},
        {"past the south edge, flattened", 3.0f, 1e6f, 0.5f, 15.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FloorHeight(terrain, c.x, c.z, c.verticalScale, &floor));
        EXPECT_NEAR(floor, c.floor, 1e-4f);
    }
}

// A view of the whole slope from the south-east, where Home takes the camera.
void LookAtTheSlope() {
    appContext.startView = StartView{{40, 120, 70}, {14, 28, 14}, {0, 1, 0}};
    PlaceAtStartView(appContext.camera, appContext.startView);
}

// R raises the vertical exaggeration a step of 1.25 and F lowers it, within ten steps each
// way; the camera's heights go with it, F3 shows the factor while it is not 1, and Home puts
// the factor and the view back.
TEST_F(ViewKeys, VerticalScaleKeysStretchTheHeightsAndHomePutsThemBack) {
    LoadSlope();
    LookAtTheSlope();
    struct Case {
        const char* what;
        std::vector<PressedKey> keys;
        float factor;
        const char* shown; // the end of the F3 line
    };
    using K = PressedKey;
    const std::vector<Case> cases = {
        {"R", {K::R}, 1.25f, "speed 50 vertical x1.25"},
        {"R twice", {K::R, K::R}, 1.5625f, "speed 50 vertical x1.56"},
        {"F", {K::F}, 0.8f, "speed 50 vertical x0.8"},
        {"R then F", {K::R, K::F}, 1.0f, "speed 50"},
        {"R past the limit", std::vector<K>(12, K::R), 9.3132257f, "speed 50 vertical x9.31"},
        {"F past the limit", std::vector<K>(12, K::F), 0.10737418f, "speed 50 vertical x0.107"},
        {"Home", {K::R, K::R, K::Home}, 1.0f, "speed 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appContext.verticalScale = VerticalScale{};
        appContext.camera.Place(10, 50, 6, 10, 40, 0, 0, 1, 0);
        for (PressedKey key : c.keys) {
            Press(key);
        }
        float factor = appContext.verticalScale.Factor();
        EXPECT_NEAR(factor, c.factor, 1e-4f);
        const Camera& camera = appContext.camera;
        bool home = c.keys.back() == K::Home;
        EXPECT_NEAR(camera.position.y, home ? 120.0f : 50.0f * c.factor, 1e-3f * c.factor);
        EXPECT_NEAR(camera.view.y, home ? 28.0f : 40.0f * c.factor, 1e-3f * c.factor);
        char line[128];
        FormatPositionLine(MeasureWhereabouts(camera, terrain, factor), line, sizeof line);
        std::string text = line;
        ASSERT_GE(text.size(), std::strlen(c.shown));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.shown)), c.shown) << text;
        if (!home) {
            CameraWhereabouts where = MeasureWhereabouts(camera, terrain, factor);
            ASSERT_TRUE(where.overTerrain);
            float ground = (camera.position.x + camera.position.z) * factor;
            EXPECT_NEAR(where.aboveGround, camera.position.y - ground, 1e-3f * c.factor);
        }
    }
}

// Both renderers draw the slope stretched: the picture changes, each culls and chooses its
// triangles for the stretched heights (the two pictures differ in few pixels), and Home
// brings back the start view's picture bit for bit.
TEST_F(ViewKeys, VerticalScaleChangesThePictureOfEveryRenderer) {
    LoadSlope();
    ASSERT_TRUE(appContext.renderers.lod.Build(terrain));
    appContext.settings.pixelError = 0.0f;
    LookAtTheSlope();
    std::vector<std::vector<GLubyte>> stretched;
    for (TerrainRenderer renderer : {TerrainRenderer::Designed, TerrainRenderer::Lod}) {
        SCOPED_TRACE(RendererName(renderer));
        appContext.renderers.current = renderer;
        Press(PressedKey::Home);
        DrawFrame();
        std::vector<GLubyte> start = Picture(kWidth, kHeight);
        for (int step = 0; step < 4; ++step) {
            Press(PressedKey::R);
        }
        DrawFrame();
        stretched.push_back(Picture(kWidth, kHeight));
        EXPECT_NE(stretched.back(), start);
        Press(PressedKey::Home);
        DrawFrame();
        EXPECT_EQ(Picture(kWidth, kHeight), start);
    }
    int differing = 0;
    for (std::size_t at = 0; at < stretched[0].size(); at += 3) {
        differing += stretched[0][at + 1] != stretched[1][at + 1];
    }
    EXPECT_LT(differing, kWidth * kHeight / 100);
}

// O makes the ground point at the centre of the picture the one the camera orbits: the mouse
// takes the eye round it at its distance, the wheel nearer or farther, W moves it along the
// ground; Home orbits the start view's centre; O again flies on from there.
TEST_F(ViewKeys, OrbitKeyTurnsTheEyeRoundTheGroundPointAtTheCentre) {
    LoadSlope();
    LookAtTheSlope();
    Camera& camera = appContext.camera;
    Vector3 direction = (camera.view - camera.position).Normalized();
    Press(PressedKey::O);
    ASSERT_TRUE(appContext.runTimeView.orbiting);
    Vector3 centre = camera.view;
    // On the slope, along the line of sight.
    EXPECT_NEAR(centre.y, centre.x + centre.z, 1e-2f);
    Vector3 toCentre = (centre - camera.position).Normalized();
    EXPECT_NEAR((toCentre - direction).Length(), 0.0f, 1e-4f);
    float distance = (centre - camera.position).Length();

    const CursorPosition middle{kWidth / 2, kHeight / 2};
    Vector3 eye = camera.position;
    Script().cursor = {middle.x + 60, middle.y - 25};
    UpdateOrbit(true);
    EXPECT_FLOAT_EQ(camera.view.x, centre.x);
    EXPECT_FLOAT_EQ(camera.view.y, centre.y);
    EXPECT_FLOAT_EQ(camera.view.z, centre.z);
    EXPECT_NEAR((camera.position - centre).Length(), distance, 1e-3f);
    EXPECT_GT((camera.position - eye).Length(), 5.0f);
    // The mouse up tilts the view up: the eye goes down round the point.
    EXPECT_LT(camera.position.y, eye.y);

    PlatformDispatchMessage(
        WindowMessage{appContext.window, MessageKind::Wheel, 0, 0, 0, PressedKey::None, 2});
    EXPECT_NEAR((camera.position - centre).Length(), distance * 0.64f, 1e-2f);
    EXPECT_FLOAT_EQ(camera.speed, kDesignedSpeed);

    // Two frames: the second moves by the 20 ms the first measured, a unit at the designed
    // speed.
    Script().clockReadings = {20, 40};
    Script().heldKeys = {Key::W};
    UpdateOrbit(true);
    UpdateOrbit(true);
    Script().heldKeys.clear();
    Vector3 moved = camera.view;
    EXPECT_NEAR(std::hypot(moved.x - centre.x, moved.z - centre.z), 1.0f, 1e-3f);
    EXPECT_NEAR(moved.y, moved.x + moved.z, 1e-3f);
    EXPECT_NEAR((camera.position - moved).Length(), distance * 0.64f, 1e-2f);

    // With the ground clearance, an eye taken below the ground is lifted alone: the point stays.
    camera.position.y = moved.x + moved.z - 40.0f;
    KeepAboveGround(camera, terrain, 3.0f, 1.0f, true);
    EXPECT_NEAR(camera.position.y,
                std::min(camera.position.x, 28.0f) + std::min(camera.position.z, 28.0f) + 3.0f,
                1e-3f);
    EXPECT_FLOAT_EQ(camera.view.y, moved.y);

    Press(PressedKey::Home);
    EXPECT_TRUE(appContext.runTimeView.orbiting);
    EXPECT_FLOAT_EQ(camera.position.x, 40.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 120.0f);
    EXPECT_NEAR(camera.view.x, centre.x, 1e-3f);
    EXPECT_NEAR(camera.view.z, centre.z, 1e-3f);

    Press(PressedKey::O);
    EXPECT_FALSE(appContext.runTimeView.orbiting);
    Vector3 eyeBefore = camera.position;
    Script().cursor = {middle.x + 60, middle.y};
    camera.UpdateFromInput(appContext.window);
    // Flying, the mouse turns the view about the eye.
    EXPECT_FLOAT_EQ(camera.position.x, eyeBefore.x);
    EXPECT_GT((camera.view - centre).Length(), 1.0f);
}

// Where no ground is at the centre of the picture (the view looks into the sky, or past the
// map), the camera orbits the point it looked at.
TEST_F(ViewKeys, OrbitWithNoGroundAtTheCentreKeepsThePointLookedAt) {
    LoadSlope();
    struct Case {
        const char* what;
        Vector3 eye;
        Vector3 lookAt;
    };
    const std::vector<Case> cases = {
        {"the sky", {14, 80, 14}, {14, 200, -50}},
        {"past the map", {60, 30, 60}, {120, 10, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appContext.runTimeView.orbiting = false;
        appContext.camera.Place(c.eye.x, c.eye.y, c.eye.z, c.lookAt.x, c.lookAt.y, c.lookAt.z, 0, 1,
                                0);
        Press(PressedKey::O);
        EXPECT_TRUE(appContext.runTimeView.orbiting);
        EXPECT_FLOAT_EQ(appContext.camera.view.x, c.lookAt.x);
        EXPECT_FLOAT_EQ(appContext.camera.view.y, c.lookAt.y);
        EXPECT_FLOAT_EQ(appContext.camera.view.z, c.lookAt.z);
    }
}

} // namespace
