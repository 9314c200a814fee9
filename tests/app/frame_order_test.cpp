#include "app/app_context.h"
#include "app/main_loop.h"
#include "app/renderer_table.h"
#include "app/win_main.h"
#include "platform/scripted/platform_script.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/gl_call_trace.h"
#include "tests/support/key_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"

#include "platform/gl.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 6;

std::string FontImage() {
    TgaLayout layout;
    layout.width = 16;
    layout.height = 16;
    return TgaFile(layout, PatternBytes(TgaPixelBytes(layout)));
}

// The designed files of a run: the five numbers of options.txt and a scene of a 64 x 64 map at
// step 4 (7 x 7 patches) with its texture, and the font image.
void WriteDesignedFiles(const TempFolder& folder, const std::string& settings) {
    folder.Write("options.txt", "320 240 1000 24 0\n" + settings);
    folder.Write("Map.raw", std::string(64 * 64, '\x20'));
    folder.Write("T.tga", FontImage());
    folder.Write("baseFont.tga", FontImage());
    folder.Write("map.scene", "Map.raw 64 64 4 T.tga");
}

// The names the run's start-up gave out, as they were while its frames were drawn.
struct RunNames {
    int fontTexture = 0;
    int fontLists = 0;
    int terrainTexture = 0;
};

RunNames names;

// Runs the program in `folder` for kFrames frames with `held` keys down and `pressed` keys
// going down after the given frames; returns the OpenGL calls of each frame, a frame running
// from its clear to the next frame's.
std::vector<std::vector<std::string>> FramesOfRun(const TempFolder& folder, std::vector<Key> held,
                                                  std::vector<std::pair<int, PressedKey>> pressed) {
    ResetPlatformScript();
    ResetAppGlobals();
    Script().heldKeys = std::move(held);
    for (const auto& [frame, key] : pressed) {
        Script().messagesAtSwap.push_back({frame, KeyPress(key)});
    }
    Script().messagesAtSwap.push_back(
        {kFrames, WindowMessage{nullptr, MessageKind::Close, 0, 0, 0}});
    std::vector<std::string> calls;
    {
        InWorkingFolder work(folder.Path());
        sceneFilePath = nullptr;
        PlatformWindow* window = OpenConfiguredWindow();
        EXPECT_NE(window, nullptr);
        char scene[] = "map.scene";
        sceneFilePath = scene;
        PrepareScene(window);
        names =
            RunNames{appContext.font.textureName, appContext.font.listBase, terrain.textureName};
        GlCallTrace trace;
        CapturedDiagnostics diagnostics;
        EXPECT_EQ(RunMessageLoop(), 0);
        calls = trace.Calls();
        sceneFilePath = nullptr;
    }
    std::vector<std::vector<std::string>> frames;
    for (const std::string& call : calls) {
        if (call.rfind("glClear", 0) == 0 &&
            (frames.empty() || frames.back().back() != "glClearColor")) {
            frames.emplace_back();
        }
        if (!frames.empty()) {
            frames.back().push_back(call);
        }
    }
    return frames;
}

void Add(std::vector<std::string>* list, std::vector<std::string> calls) {
    list->insert(list->end(), calls.begin(), calls.end());
}

// BitmapFont::Print of one text at (x, y).
std::vector<std::string> PrintCalls(int x, int y) {
    return {GlCall("glPushAttrib", {GL_CURRENT_BIT}),
            GlCall("glDisable", {GL_LIGHTING}),
            GlCall("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}),
            GlCall("glEnable", {GL_BLEND}),
            GlCall("glBindTexture", {GL_TEXTURE_2D, names.fontTexture}),
            GlCall("glEnable", {GL_TEXTURE_2D}),
            GlCall("glDisable", {GL_DEPTH_TEST}),
            GlCall("glMatrixMode", {GL_PROJECTION}),
            GlCall("glPushMatrix"),
            GlCall("glLoadIdentity"),
            GlCall("glOrtho", {0, 800, 0, 600, -1, 1}),
            GlCall("glMatrixMode", {GL_MODELVIEW}),
            GlCall("glPushMatrix"),
            GlCall("glLoadIdentity"),
            GlCall("glTranslated", {x, y, 0}),
            GlCall("glListBase", {static_cast<GLuint>(names.fontLists - 32)}),
            GlCall("glCallLists", {GL_UNSIGNED_BYTE}),
            GlCall("glMatrixMode", {GL_PROJECTION}),
            GlCall("glPopMatrix"),
            GlCall("glMatrixMode", {GL_MODELVIEW}),
            GlCall("glPopMatrix"),
            GlCall("glEnable", {GL_DEPTH_TEST}),
            GlCall("glDisable", {GL_BLEND}),
            GlCall("glEnable", {GL_LIGHTING}),
            GlCall("glPopAttrib")};
}

// The designed frame, call by call: clear, view, frustum, render flags, grid, the textured
// terrain's `terrainVertices` vertices in one batch, the frame-rate overlay, pops. `extra` goes
// where the run-time overlays would be, between the overlay and the pops.
std::vector<std::string> DesignedFrame(int terrainVertices, std::vector<std::string> extra = {}) {
    std::vector<std::string> frame = {
        GlCall("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}),
        GlCall("glLoadIdentity"),
        "gluLookAt",
        GlCall("glGetFloatv", {GL_PROJECTION_MATRIX}),
        GlCall("glGetFloatv", {GL_MODELVIEW_MATRIX}),
        GlCall("glPushAttrib", {GL_CURRENT_BIT}),
        GlCall("glDisable", {GL_LIGHTING}),
        GlCall("glEnable", {GL_TEXTURE_2D}),
        GlCall("glMatrixMode", {GL_MODELVIEW}),
        GlCall("glPushMatrix"),
        GlCall("glDisable", {GL_TEXTURE_2D}),
        GlCall("glDisable", {GL_LIGHTING}),
        GlCall("glPushAttrib", {GL_CURRENT_BIT}),
        GlCall("glColor3ub", {0, 255, 0})};
    for (int line = 0; line < 101; ++line) {
        Add(&frame, {GlCall("glBegin", {GL_LINES}), "glVertex3f", "glVertex3f", "glVertex3f",
                     "glVertex3f", GlCall("glEnd")});
    }
    Add(&frame, {GlCall("glPopAttrib"), GlCall("glEnable", {GL_TEXTURE_2D}),
                 GlCall("glPushAttrib", {GL_CURRENT_BIT}), GlCall("glEnable", {GL_TEXTURE_2D}),
                 GlCall("glBindTexture", {GL_TEXTURE_2D, names.terrainTexture}),
                 GlCall("glBegin", {GL_TRIANGLES})});
    for (int vertex = 0; vertex < terrainVertices; ++vertex) {
        Add(&frame, {"glTexCoord2f", "glVertex3f"});
    }
    Add(&frame, {GlCall("glEnd"), GlCall("glPopAttrib")});
    Add(&frame, PrintCalls(10, 10));
    Add(&frame, extra);
    Add(&frame,
        {GlCall("glPopMatrix"), GlCall("glMatrixMode", {GL_MODELVIEW}), GlCall("glPopAttrib")});
    return frame;
}

// Compares two call lists and shows where they first part.
void ExpectSameCalls(const std::vector<std::string>& actual,
                     const std::vector<std::string>& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    if (at == actual.size() && at == expected.size()) {
        return;
    }
    std::string made;
    std::string wanted;
    for (std::size_t i = at; i < at + 6; ++i) {
        made += (i < actual.size() ? actual[i] : "(end)") + "; ";
        wanted += (i < expected.size() ? expected[i] : "(end)") + "; ";
    }
    ADD_FAILURE() << "the calls part at call " << at << " of " << actual.size() << " (expected "
                  << expected.size() << ")\n  made:     " << made << "\n  expected: " << wanted;
}

int TerrainVertices(const std::vector<std::string>& frame) {
    return static_cast<int>(std::count(frame.begin(), frame.end(), "glTexCoord2f"));
}

struct FrameOrderCase {
    const char* what;
    std::vector<Key> held;
    std::vector<std::pair<int, PressedKey>> pressed;
    // The frames from this one on are the designed ones.
    int designedFrom;
};

// F2 after each of the first frames, one press for each row of the renderer table: the
// renderers in turn, each built at its first switch, and the designed one again.
std::vector<std::pair<int, PressedKey>> EveryRendererAndBack() {
    std::vector<std::pair<int, PressedKey>> presses;
    for (int frame = 1; frame <= kRendererCount; ++frame) {
        presses.emplace_back(frame, PressedKey::F2);
    }
    return presses;
}

// With the designed files alone, every frame makes the designed calls in the designed order,
// whatever keys beyond the design's are held (they move the camera, not the frame) and after
// the panels they show are hidden again.
TEST(FrameOrder, TheDesignedFilesGiveTheDesignedCallsInEveryFrame) {
    const std::vector<FrameOrderCase> cases = {
        {"no key", {}, {}, 1},
        {"the designed keys held", {Key::W, Key::A}, {}, 1},
        {"up and down keys held", {Key::E, Key::Q, Key::Space, Key::C}, {}, 1},
        {"F1 and F3 shown and hidden again",
         {},
         {{1, PressedKey::F1}, {2, PressedKey::F1}, {2, PressedKey::F3}, {3, PressedKey::F3}},
         4},
        {"F2 through every other renderer and back",
         {},
         EveryRendererAndBack(),
         1 + kRendererCount},
    };
    TempFolder folder;
    WriteDesignedFiles(folder, "");
    for (const FrameOrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> frames = FramesOfRun(folder, c.held, c.pressed);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
        for (int index = c.designedFrom; index <= kFrames; ++index) {
            SCOPED_TRACE("frame " + std::to_string(index));
            const std::vector<std::string>& frame = frames[index - 1];
            int vertices = TerrainVertices(frame);
            EXPECT_GT(vertices, 0);
            EXPECT_EQ(vertices % 24, 0);
            ExpectSameCalls(frame, DesignedFrame(vertices));
        }
    }
}

// A renderer's status line (the lod renderer's: pixel error and triangles) is printed above
// the frame rate only while F3 shows the position line; the designed renderer has none.
TEST(FrameOrder, TheStatusLineIsPrintedOnlyWhileF3IsShown) {
    struct StatusCase {
        const char* settings;
        bool hasStatusLine;
    };
    const StatusCase cases[] = {{"renderer designed\n", false}, {"renderer lod\n", true}};
    const std::string statusLine = GlCall("glTranslated", {10, 30, 0});
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.settings);
        TempFolder folder;
        WriteDesignedFiles(folder, c.settings);
        std::vector<std::vector<std::string>> frames =
            FramesOfRun(folder, {}, {{2, PressedKey::F3}, {4, PressedKey::F3}});
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
        for (int index = 1; index <= kFrames; ++index) {
            SCOPED_TRACE("frame " + std::to_string(index));
            const std::vector<std::string>& frame = frames[index - 1];
            bool positionShown = index == 3 || index == 4;
            EXPECT_EQ(std::count(frame.begin(), frame.end(), statusLine),
                      c.hasStatusLine && positionShown ? 1 : 0);
        }
    }
}

// The panels add their drawing after the frame-rate overlay and nothing else; a screenshot
// only reads the pixels there, before the swap, and then prints "Saved NAME" at the bottom
// right (32 glyphs: "Saved veltra-YYYYMMDD-HHMMSS.png") for two seconds. With settings, the
// keys hint is printed at first.
TEST(FrameOrder, PanelsScreenshotAndHintAddTheirCallsAfterTheOverlay) {
    TempFolder folder;
    WriteDesignedFiles(folder, "screenshot-folder " + folder.Path() + "\n");
    std::vector<std::vector<std::string>> frames =
        FramesOfRun(folder, {}, {{2, PressedKey::F12}, {3, PressedKey::F1}});
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    const int topLine = 600 - 10 - 16;
    std::vector<std::string> hint = PrintCalls(800 - 10 - 8 * 16, topLine);
    ExpectSameCalls(frames[0], DesignedFrame(TerrainVertices(frames[0]), hint));
    std::vector<std::string> screenshot = {
        GlCall("glPushClientAttrib", {GL_CLIENT_PIXEL_STORE_BIT}),
        GlCall("glPixelStorei", {GL_PACK_ALIGNMENT, 1}),
        GlCall("glReadPixels", {0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE}),
        GlCall("glPopClientAttrib")};
    std::vector<std::string> saved = PrintCalls(800 - 10 - 32 * 16, 10);
    screenshot.insert(screenshot.end(), saved.begin(), saved.end());
    screenshot.insert(screenshot.end(), hint.begin(), hint.end());
    ExpectSameCalls(frames[2], DesignedFrame(TerrainVertices(frames[2]), screenshot));
    // The keys panel: a backdrop as wide as its longest line (35 glyphs, centred) with a margin,
    // and one line a key, with the frame rate and the notice.
    const std::vector<std::string>& panel = frames[3];
    EXPECT_NE(std::find(panel.begin(), panel.end(), GlCall("glRecti", {110, 190, 690, 506})),
              panel.end());
    EXPECT_EQ(std::count(panel.begin(), panel.end(), GlCall("glCallLists", {GL_UNSIGNED_BYTE})),
              1 + 1 + 15);
}

} // namespace
