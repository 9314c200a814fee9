#include "app/frame.h"
#include "app/ground_clearance.h"
#include "app/position_line.h"
#include "app/renderer_table.h"
#include "app/run_time_keys.h"
#include "app/win_main.h"
#include "platform/gl.h"
#include "platform/messages.h"
#include "terrain/terrain_texture.h"
#include "tests/app/shell_fixture.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/gl_state_balance.h"
#include "tests/support/key_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"
#include "tests/terrain/terrain_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RunTimeKeys = ShellFixture;

WindowMessage WheelTurn(int steps) {
    WindowMessage message{appContext.window, MessageKind::Wheel, 0, 0, 0};
    message.wheelSteps = steps;
    return message;
}

struct SpeedCase {
    const char* name;
    float start;
    std::vector<WindowMessage> messages;
    float speed;
};

TEST_F(RunTimeKeys, PageKeysAndTheWheelDoubleAndHalveTheSpeedWithinItsBounds) {
    const std::vector<SpeedCase> cases = {
        {"PageUp", 50.0f, {KeyPress(PressedKey::PageUp)}, 100.0f},
        {"PageDown twice",
         50.0f,
         {KeyPress(PressedKey::PageDown), KeyPress(PressedKey::PageDown)},
         12.5f},
        {"up then down",
         50.0f,
         {KeyPress(PressedKey::PageUp), KeyPress(PressedKey::PageDown)},
         50.0f},
        {"two notches away", 50.0f, {WheelTurn(2)}, 200.0f},
        {"three notches towards", 80.0f, {WheelTurn(-3)}, 10.0f},
        {"not past the top",
         kMaxSpeed * 0.75f,
         {KeyPress(PressedKey::PageUp), WheelTurn(5)},
         kMaxSpeed * 0.75f},
        {"not past the bottom",
         kMinSpeed * 1.5f,
         {KeyPress(PressedKey::PageDown), WheelTurn(-9)},
         kMinSpeed * 1.5f},
        {"F2 leaves the speed", 50.0f, {KeyPress(PressedKey::F2)}, 50.0f},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        appContext.camera.speed = c.start;
        CapturedDiagnostics diagnostics;
        for (const WindowMessage& message : c.messages) {
            PlatformDispatchMessage(message);
        }
        EXPECT_FLOAT_EQ(appContext.camera.speed, c.speed);
    }
}

// The fixture starts with the empty terrain of a fresh process.
TEST_F(RunTimeKeys, F2WithoutTerrainKeepsTheDesignedRendererAndSaysSo) {
    ASSERT_TRUE(terrain.vertices.empty());
    CapturedDiagnostics diagnostics;
    PlatformDispatchMessage(KeyPress(PressedKey::F2));
    EXPECT_EQ(appContext.renderers.current, TerrainRenderer::Designed);
    EXPECT_FALSE(appContext.renderers.lod.IsBuilt());
    const std::vector<std::string> expected = {
        "veltra: the lod renderer cannot be built (no terrain, or too little memory); the "
        "designed renderer stays."};
    EXPECT_EQ(diagnostics.Lines(), expected);
}

TEST_F(RunTimeKeys, F2SwitchesBetweenTheRenderersAndTheFrameDrawsTheChosenOne) {
    TempFolder folder;
    // 64 x 64 samples at step 4: 7 x 7 patches.
    std::string map = folder.Write("map.raw", std::string(64 * 64, '\x20'));
    ASSERT_TRUE(LoadHeightmap(&terrain, map.c_str(), 64, 64, 4));
    appContext.camera.Place(14.0f, 60.0f, 40.0f, 14.0f, 0.0f, 14.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(appContext.renderers.current, TerrainRenderer::Designed);

    PlatformDispatchMessage(KeyPress(PressedKey::F2));
    EXPECT_EQ(appContext.renderers.current, TerrainRenderer::Lod);
    ASSERT_TRUE(appContext.renderers.lod.IsBuilt());
    DrawFrame();
    // A flat map: a few triangles, split only along the far edges, where the 15-sample grid
    // ends short of the 16-unit square its triangulation starts from.
    int flat = appContext.renderers.lod.TriangleCount();
    EXPECT_GT(flat, 0);
    EXPECT_LT(flat, 7 * 7 * 8 / 8);
    // The frame leaves the state as the designed frame does: no stack left pushed, no array
    // left enabled.
    ExpectGlStateBalanced();

    PlatformDispatchMessage(KeyPress(PressedKey::F2));
    EXPECT_EQ(appContext.renderers.current, TerrainRenderer::Designed);
    appContext.settings.pixelError = 0.0f;
    PlatformDispatchMessage(KeyPress(PressedKey::F2));
    DrawFrame();
    // Every mesh triangle in view, more than at 1 pixel.
    EXPECT_GT(appContext.renderers.lod.TriangleCount(), 4 * flat);
    EXPECT_LE(appContext.renderers.lod.TriangleCount(), 7 * 7 * 8);
}

// A scene of a slope, whose sample at column x and row z is x + z: the surface is y = x + z
// over x and z from 0 to 28 (7 x 7 patches at step 4). Its texture, the font, and options.txt
// with `settings` after the five numbers.
void WriteSlopeScene(const TempFolder& folder, const std::string& settings) {
    std::string samples(64 * 64, '\0');
    for (int z = 0; z < 64; ++z) {
        for (int x = 0; x < 64; ++x) {
            samples[z * 64 + x] = static_cast<char>(x + z);
        }
    }
    TgaLayout layout;
    layout.width = 16;
    layout.height = 16;
    std::string image = TgaFile(layout, PatternBytes(TgaPixelBytes(layout)));
    folder.Write("options.txt", "200 150 1000 24 0\n" + settings);
    folder.Write("slope.raw", samples);
    folder.Write("slope.tga", image);
    folder.Write("baseFont.tga", image);
    folder.Write("slope.scene", "slope.raw 64 64 4 slope.tga");
}

struct StartCase {
    const char* settings;
    TerrainRenderer starts;
};

// Start-up builds the structures of the renderer the settings choose and of no other; what
// reads the terrain's heights (the F3 line, the ground clearance) works from the mesh whichever
// it is. F2 then goes through the table in order and builds each renderer the first time it
// comes to it.
TEST(RendererTable, StartUpBuildsOnlyTheStartingRendererAndF2BuildsEachOtherAtItsFirstSwitch) {
    const StartCase cases[] = {{"", TerrainRenderer::Designed},
                               {"renderer lod\n", TerrainRenderer::Lod}};
    for (const StartCase& c : cases) {
        SCOPED_TRACE(RendererName(c.starts));
        ResetPlatformScript();
        ResetAppGlobals();
        // A renderer asked to build over no mesh refuses and stays empty.
        EXPECT_FALSE(appContext.renderers.lod.Build(terrain));
        TempFolder folder;
        WriteSlopeScene(folder, c.settings);
        InWorkingFolder work(folder.Path());
        PlatformWindow* window = OpenConfiguredWindow();
        ASSERT_NE(window, nullptr);
        char scene[] = "slope.scene";
        sceneFilePath = scene;
        PrepareScene(window);
        sceneFilePath = nullptr;
        ASSERT_EQ(appContext.renderers.current, c.starts);
        // Without the designed renderer the terrain keeps the samples, not the mesh.
        EXPECT_EQ(terrain.vertices.empty(), !RendererEntryOf(c.starts).drawsFromMesh);
        for (int row = 0; row < kRendererCount; ++row) {
            EXPECT_EQ(kRenderers[row].isBuilt(), kRenderers[row].renderer == c.starts)
                << RendererName(kRenderers[row].renderer);
        }

        float ground = 0.0f;
        EXPECT_TRUE(terrain.HeightAt(10.5f, 7.25f, &ground));
        EXPECT_NEAR(ground, 17.75f, 1e-4f);
        Camera& camera = appContext.camera;
        camera.Place(10.0f, 21.0f, 6.0f, 20.0f, 0.0f, 20.0f, 0.0f, 1.0f, 0.0f);
        CameraWhereabouts where = MeasureWhereabouts(camera, terrain, 1.0f);
        EXPECT_TRUE(where.overTerrain);
        EXPECT_NEAR(where.aboveGround, 5.0f, 1e-4f);
        KeepAboveGround(camera, terrain, 8.0f, 1.0f, false);
        EXPECT_NEAR(camera.position.y, 24.0f, 1e-4f);

        TerrainRenderer expected = c.starts;
        for (int press = 0; press < kRendererCount; ++press) {
            expected = kRenderers[(static_cast<int>(expected) + 1) % kRendererCount].renderer;
            SCOPED_TRACE(testing::Message() << "F2 to " << RendererName(expected));
            HandleKeyPress(PressedKey::F2);
            EXPECT_EQ(appContext.renderers.current, expected);
            // The switch is the run's: the setting read at start-up stays.
            EXPECT_EQ(appContext.settings.renderer, c.starts);
            EXPECT_TRUE(RendererEntryOf(expected).isBuilt());
            DrawFrame();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            if (expected == TerrainRenderer::Lod) {
                EXPECT_GT(appContext.renderers.lod.TriangleCount(), 0);
            }
        }
        EXPECT_EQ(appContext.renderers.current, c.starts);
        // Built at its first switch, the designed renderer has what a designed start gives it:
        // the octree, its textured draw routine and the coordinate table.
        ASSERT_NE(terrain.root, nullptr);
        EXPECT_EQ(terrain.root->drawRoutine, &DrawPatchesTextured);
        EXPECT_TRUE(terrain.hasTexCoordTable);
        EXPECT_EQ(terrain.vertices.size(), static_cast<std::size_t>(7 * 7 * 9));
        EXPECT_EQ(terrain.texCoords.size(), terrain.vertices.size());
        EXPECT_EQ(terrain.samples.bytes, nullptr);
        ShutDown();
    }
}

// Home takes the camera back to the start view, the scene's when it gave one, from wherever
// the flight and the mouse look took it, and the pitch limit counts from there again.
TEST_F(RunTimeKeys, HomeReturnsToTheStartView) {
    appContext.startView.eye = Vector3(40.0f, 300.0f, 500.0f);
    appContext.startView.lookAt = Vector3(40.0f, 0.0f, 100.0f);
    appContext.camera.Place(-7.0f, 12.0f, 3.0f, 9.0f, 1.0f, -4.0f, 0.0f, 1.0f, 0.0f);
    pitchAccumulator = -1.0f;
    PlatformDispatchMessage(KeyPress(PressedKey::Home));
    const Camera& camera = appContext.camera;
    EXPECT_FLOAT_EQ(camera.position.x, 40.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 300.0f);
    EXPECT_FLOAT_EQ(camera.position.z, 500.0f);
    EXPECT_FLOAT_EQ(camera.view.x, 40.0f);
    EXPECT_FLOAT_EQ(camera.view.y, 0.0f);
    EXPECT_FLOAT_EQ(camera.view.z, 100.0f);
    EXPECT_FLOAT_EQ(camera.up.y, 1.0f);
    EXPECT_FLOAT_EQ(pitchAccumulator, 0.0f);
    float speed = camera.speed;
    PlatformDispatchMessage(KeyPress(PressedKey::Home));
    EXPECT_FLOAT_EQ(camera.position.z, 500.0f);
    EXPECT_FLOAT_EQ(camera.speed, speed);
}

} // namespace
