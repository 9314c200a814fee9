#include "app/frame.h"
#include "app/main_loop.h"
#include "app/position_line.h"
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

#include <cmath>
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

// W held for 20 frames of 20 ms at 50 units a second, diving down the slope's rising side:
// with a clearance of 2 the camera ends 2 above the ground, having slid on along it; without
// one it ends below the surface, as designed.
TEST_F(ViewKeys, GroundClearanceKeepsTheCameraAboveTheSlope) {
    for (float clearance : {2.0f, kGroundClearanceOff}) {
        SCOPED_TRACE(clearance);
        // Each pass starts as the fixture does; the earlier pass's loop ended the window.
        TearDown();
        SetUp();
        LoadSlope();
        appContext.settings.groundClearance = clearance;
        appContext.camera.Place(4, 30, 4, 5, 29, 5, 0, 1, 0);
        Script().heldKeys = {Key::W};
        Script().clockReadings.clear();
        for (std::uint32_t frame = 0; frame < 21; ++frame) {
            Script().clockReadings.push_back(1000 + 20 * frame); // the frame timer's tick
            Script().clockReadings.push_back(1000 + 20 * frame); // the move interval
        }
        Script().messagesAtSwap = {
            {Script().bufferSwaps + 20, WindowMessage{nullptr, MessageKind::Close, 0, 0, 0}}};
        EXPECT_EQ(RunMessageLoop(), 0);
        const Vector3& eye = appContext.camera.position;
        EXPECT_GT(eye.x, 12.0f);
        EXPECT_NEAR(eye.x, eye.z, 1e-3f);
        float ground = eye.x + eye.z;
        if (clearance > 0.0f) {
            EXPECT_NEAR(eye.y, ground + 2.0f, 1e-3f);
        } else {
            EXPECT_LT(eye.y, ground - 5.0f);
        }
    }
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

} // namespace
