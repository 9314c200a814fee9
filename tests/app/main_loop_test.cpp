#include "app/main_loop.h"
#include "app/win_main.h"
#include "media/texture_manager.h"
#include "platform/gl.h"
#include "tests/app/shell_fixture.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/working_folder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using MainLoop = ShellFixture;

// The window stays null, and width and height matter only to a Size message. A test that needs a
// key sets it on the result.
WindowMessage Message(MessageKind kind, int width = 0, int height = 0) {
    return WindowMessage{nullptr, kind, width, height, 0};
}

// The fixture has already started a shell, so the test shuts that one down and starts another
// whose pixel format fails. The loop must return the failure's exit code, 1, where a run ended by
// Close returns 0. The window class must be gone when the loop returns, with no second ShutDown
// from the test.
TEST_F(MainLoop, QuitPostedDuringStartUpEndsTheLoopBeforeAnyFrame) {
    ShutDown();
    ResetPlatformScript();
    // Has to be set before the two start-up calls below, since the failure is reported during
    // them.
    Script().pixelFormatUnavailable = true;
    appContext.window = OpenMainWindow(kWindowTitle, kWidth, kHeight, false);
    CreateRenderingContext(kWidth, kHeight, appContext.viewDepth);
    EXPECT_EQ(Script().errorBoxes, std::vector<std::string>{"ChoosePixelFormat failed"});
    EXPECT_EQ(RunMessageLoop(), 1);
    EXPECT_EQ(Script().bufferSwaps, 0);
    EXPECT_FALSE(PlatformIsWindowClassRegistered(kWindowTitle));
}

// The font's texture goes in ShutDown, while the rendering context is still current; the font
// keeps none, so its destruction at process exit makes no OpenGL call.
TEST_F(MainLoop, ShutDownGivesTheFontTextureBackWhileTheContextIsCurrent) {
    TempFolder folder;
    TgaLayout layout;
    layout.width = 16;
    layout.height = 16;
    std::string path =
        folder.Write("font.tga", TgaFile(layout, PatternBytes(TgaPixelBytes(layout))));
    appContext.font.Build(path.c_str(), 16, 16);
    // Copied before ShutDown, which sets the font's own textureName to -1; the search afterwards
    // still needs the old number.
    int name = appContext.font.textureName;
    ASSERT_TRUE(glIsTexture(static_cast<GLuint>(name)));
    // A reference, not a copy, so the second search sees the list as ShutDown left it. This relies
    // on the manager object outliving ShutDown.
    const std::vector<int>& names = TextureManager::Instance()->names;
    ASSERT_NE(std::find(names.begin(), names.end(), name), names.end());
    ShutDown();
    EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_EQ(appContext.font.textureName, -1);
}

// The order of events is the proof. Two messages wait at the start and both come before swap 1;
// two more arrive at swap 1 and both come before swap 2; Close arrives at swap 2 and no third swap
// follows it.
TEST_F(MainLoop, HandlesEveryWaitingMessageBeforeTheNextFrame) {
    Script().waitingMessages = {Message(MessageKind::Paint), Message(MessageKind::Size, 180, 120)};
    Script().messagesAtSwap = {{1, Message(MessageKind::Paint)},
                               {1, Message(MessageKind::Paint)},
                               {2, Message(MessageKind::Close)}};
    EXPECT_EQ(RunMessageLoop(), 0);
    const std::vector<std::string> expected = {"dispatch Paint", "dispatch Size",  "swap",
                                               "dispatch Paint", "dispatch Paint", "swap",
                                               "dispatch Close"};
    EXPECT_EQ(Script().events, expected);
    // Close asks to quit once, with code 0, the same value the loop returned.
    EXPECT_EQ(Script().quitRequests, std::vector<int>{0});
}

// Minimised, the loop draws nothing and waits for messages (looking again every 100 ms for a
// signal's request to end), and still handles what comes, a close included; behind another
// window's focus frames start 34 ms apart at least (at most 30 a second), with the messages
// handled between them. With the focus the loop never waits. The scripted clock moves only
// by the waits, so each wait is the whole time left before the next frame.
TEST_F(MainLoop, DrawsNothingMinimisedAndAtMostThirtyFramesASecondUnfocused) {
    struct Case {
        const char* what;
        bool focus;
        bool minimised;
        int restoredAtWait;
        std::vector<WindowMessage> waiting;
        std::vector<std::pair<int, WindowMessage>> atSwap;
        std::vector<std::string> events;
    };
    const WindowMessage paint = Message(MessageKind::Paint);
    const WindowMessage close = Message(MessageKind::Close);
    const std::vector<Case> cases = {
        {"focused", true, false, 0, {}, {{3, close}}, {"swap", "swap", "swap", "dispatch Close"}},
        {"minimised until the third wait",
         true,
         true,
         3,
         {},
         {{2, close}},
         {"wait 100", "wait 100", "wait 100", "swap", "swap", "dispatch Close"}},
        {"a message while minimised",
         true,
         true,
         2,
         {paint},
         {{1, close}},
         {"dispatch Paint", "wait 100", "wait 100", "swap", "dispatch Close"}},
        {"closed while minimised", true, true, 0, {close}, {}, {"dispatch Close"}},
        {"unfocused",
         false,
         false,
         0,
         {},
         {{1, paint}, {3, close}},
         {"swap", "dispatch Paint", "wait 34", "swap", "wait 34", "swap", "dispatch Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Script().keyboardFocus = c.focus;
        Script().minimised = c.minimised;
        Script().restoredAtWait = c.restoredAtWait;
        Script().waitingMessages.assign(c.waiting.begin(), c.waiting.end());
        Script().messagesAtSwap = c.atSwap;
        EXPECT_EQ(RunMessageLoop(), 0);
        EXPECT_EQ(Script().events, c.events);
    }
}

// In a window the mouse turns the view only while the window has the keyboard focus and
// Escape has not let the cursor go; taken back, the cursor is re-centred without a turn. Full
// screen the mouse always turns the view. The cursor rests 40 pixels right of the client
// area's centre when the window opens, which the first frame puts back without a turn, and the
// hand moves it there again after the first frame, which turns the view where the mouse is the
// viewer's. A resize moves the centre, which re-centres the cursor without a turn too.
TEST_F(MainLoop, TheMouseTurnsTheViewOnlyWhileItIsTheViewers) {
    struct Case {
        const char* what;
        bool fullScreen;
        bool focus;
        // Messages there before the first frame; atSwap holds those that arrive later, by swap
        // number.
        std::vector<WindowMessage> waiting;
        std::vector<std::pair<int, WindowMessage>> atSwap;
        bool handMovesAfterFirstFrame;
        // The positions the program moves the cursor to, in order; empty when it must leave the
        // cursor alone.
        std::vector<std::pair<int, int>> cursorMoves;
        bool turned;
    };
    WindowMessage escape = Message(MessageKind::KeyPress);
    escape.key = PressedKey::Escape;
    const WindowMessage click = Message(MessageKind::Clicked);
    const WindowMessage resize = Message(MessageKind::Size, 120, 90);
    const std::pair<int, int> centre{kWidth / 2, kHeight / 2};
    // When focused, frame 1 re-centres without a turn and frame 2 re-centres with one, hence two
    // moves. With Escape waiting, frame 1 makes no move; a click at swap 1 then gives frame 2 its
    // single move. A resize to 120 x 90 at swap 1 puts the second move at 120 / 2, 90 / 2, that is
    // 60, 45.
    const std::vector<Case> cases = {
        {"the first frame", false, true, {}, {}, false, {centre}, false},
        {"focused", false, true, {}, {}, true, {centre, centre}, true},
        {"another window has the focus", false, false, {}, {}, true, {}, false},
        {"Escape frees the cursor", false, true, {escape}, {}, true, {}, false},
        {"a click takes it back, re-centred",
         false,
         true,
         {escape},
         {{1, click}},
         true,
         {centre},
         false},
        {"full screen, Escape and no focus",
         true,
         false,
         {escape},
         {},
         true,
         {centre, centre},
         true},
        {"a resize re-centres on the new size",
         false,
         true,
         {},
         {{1, resize}},
         true,
         {centre, {60, 45}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a fresh shell. The calls stay paired: this TearDown answers the SetUp
        // before it, and the framework's own TearDown answers the last SetUp.
        TearDown();
        SetUp();
        appContext.fullScreen = c.fullScreen;
        Script().keyboardFocus = c.focus;
        const CursorPosition aside{kWidth / 2 + 40, kHeight / 2};
        Script().cursor = aside;
        if (c.handMovesAfterFirstFrame) {
            Script().cursorAtSwap = {{1, aside}};
        }
        Script().waitingMessages.assign(c.waiting.begin(), c.waiting.end());
        Script().messagesAtSwap = c.atSwap;
        // Close comes one frame later when the hand moves, as the movement made at swap 1 can only
        // show in frame 2.
        Script().messagesAtSwap.push_back(
            {c.handMovesAfterFirstFrame ? 2 : 1, Message(MessageKind::Close)});
        Vector3 before = appContext.camera.view;
        EXPECT_EQ(RunMessageLoop(), 0);
        std::vector<std::pair<int, int>> moves;
        for (const CursorPosition& move : Script().cursorMoves) {
            moves.push_back({move.x, move.y});
        }
        EXPECT_EQ(moves, c.cursorMoves);
        // The cursor is off centre only sideways, so x is the coordinate to watch. The comparison
        // is exact: without a turn x must not change at all.
        EXPECT_EQ(appContext.camera.view.x != before.x, c.turned);
    }
}

// A whole run of the program on the scripted platform, in a working folder of its own.
struct RunCase {
    const char* name;
    // The text of options.txt: width, height, view depth, colour bits, and 1 for full screen or 0
    // for a window.
    const char* options;
    bool windowFails;
    bool desktopModeReadable;
    int exitCode;
    // The expected number of buffer swaps; 0 when the run ends at start-up.
    int frames;
    std::vector<std::string> boxes;
    std::vector<DisplayMode> modeChanges;
    std::vector<bool> cursorVisibility;
    int modeRestores;
    bool pixelFormatUnavailable;
    // The diagnostics line that says why the run ended at start-up; none when empty.
    std::string failureLine;
};

// The working folder is changed for the length of the call, so the program finds options.txt by
// its bare name.
int RunProgramIn(const TempFolder& folder) {
    InWorkingFolder work(folder.Path());
    return ProgramMain("");
}

// The default landscape's two files, flat and white: a run of the default scene that refuses
// neither (each refusal would add its box).
void WriteDefaultLandscape(const TempFolder& folder) {
    folder.Write("Terrain.raw", std::string(1024 * 1024, '\x20'));
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    folder.Write("Terrain.tga", std::string(reinterpret_cast<const char*>(header), 18) +
                                    std::string(2 * 2 * 3, '\xff'));
}

TEST(Program, RunsFromStartToShutDownWithTheRightExitCode) {
    const std::vector<RunCase> cases = {
        {"windowed", "320 240 1000 24 0", false, true, 0, 3, {}, {}, {}, 0, false, ""},
        {"no window",
         "320 240 1000 24 0",
         true,
         true,
         1,
         0,
         {},
         {},
         {},
         0,
         false,
         "veltra: the window cannot be made: the script refuses it\n"},
        {"full screen",
         "640 480 1000 24 1",
         false,
         true,
         0,
         3,
         {},
         {{640, 480, 24}},
         {false, true},
         1,
         false,
         ""},
        {"mode not offered",
         "700 500 1000 24 1",
         false,
         true,
         1,
         0,
         {"Display Mode Not Compatible"},
         {{700, 500, 24}},
         {false, true},
         1,
         false,
         "veltra: the display has no mode of 700 x 500 pixels at 24 bits for full screen; the "
         "viewer ends\n"},
        {"no pixel format",
         "320 240 1000 280 0",
         false,
         true,
         1,
         0,
         {"ChoosePixelFormat failed"},
         {},
         {},
         0,
         true,
         "veltra: no pixel format has 24 colour and depth bits (options.txt asks for 280 colour "
         "bits, of which the low 8 count); the viewer ends\n"},
        {"desktop mode unreadable",
         "640 480 1000 24 1",
         false,
         false,
         0,
         3,
         {"Could Not Enum Display Settings"},
         {},
         {false, true},
         1,
         false,
         ""},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatformScript();
        ResetAppGlobals();
        Script().windowCreationFails = c.windowFails;
        Script().desktopModeReadable = c.desktopModeReadable;
        Script().pixelFormatUnavailable = c.pixelFormatUnavailable;
        Script().messagesAtSwap = {{3, Message(MessageKind::Close)}};
        TempFolder folder;
        folder.Write("options.txt", c.options);
        WriteDefaultLandscape(folder);
        CapturedDiagnostics diagnostics;
        EXPECT_EQ(RunProgramIn(folder), c.exitCode);
        std::string errorOutput = diagnostics.Text();
        if (c.failureLine.empty()) {
            EXPECT_EQ(errorOutput.find("the viewer ends"), std::string::npos) << errorOutput;
        } else {
            EXPECT_NE(errorOutput.find(c.failureLine), std::string::npos) << errorOutput;
        }
        EXPECT_EQ(Script().bufferSwaps, c.frames);
        EXPECT_EQ(FirstLinesOf(Script().errorBoxes), c.boxes);
        ASSERT_EQ(Script().displayModeChanges.size(), c.modeChanges.size());
        for (size_t i = 0; i < c.modeChanges.size(); ++i) {
            EXPECT_EQ(Script().displayModeChanges[i].width, c.modeChanges[i].width);
            EXPECT_EQ(Script().displayModeChanges[i].height, c.modeChanges[i].height);
            EXPECT_EQ(Script().displayModeChanges[i].bitsPerPixel, c.modeChanges[i].bitsPerPixel);
        }
        EXPECT_EQ(Script().cursorVisibility, c.cursorVisibility);
        EXPECT_EQ(Script().displayModeRestores, c.modeRestores);
        // Without a window the program ends at once: no shutdown step runs.
        EXPECT_EQ(PlatformIsWindowClassRegistered(kWindowTitle), c.windowFails);
    }
}

// A map of more than 2048 x 2048 samples takes a second or more to build: start-up shows one
// frame, saying so, before the build. Smaller maps, the default landscape among them, have no
// frame before the message loop's first.
TEST(Program, OnlyAMapOfMoreThan2048By2048SamplesShowsAFrameBeforeItsBuild) {
    struct Case {
        const char* what;
        int width;
        int height;
        int swaps;
    };
    const std::vector<Case> cases = {
        {"2048 x 2048", 2048, 2048, 0},
        {"2049 x 2048", 2049, 2048, 1},
        {"2048 x 2049", 2048, 2049, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatformScript();
        ResetAppGlobals();
        TempFolder folder;
        folder.Write("options.txt", "320 240 1000 24 0");
        WriteDefaultLandscape(folder);
        folder.Write("map.raw", std::string(static_cast<std::size_t>(c.width) * c.height, '\x20'));
        folder.Write("map.scene", "map.raw " + std::to_string(c.width) + " " +
                                      std::to_string(c.height) + " 16 Terrain.tga\n");
        InWorkingFolder work(folder.Path());
        PlatformWindow* window = OpenConfiguredWindow();
        ASSERT_NE(window, nullptr);
        static char name[] = "map.scene";
        sceneFilePath = name;
        PrepareScene(window);
        EXPECT_EQ(Script().bufferSwaps, c.swaps);
        EXPECT_GT(terrain.patchesAcross, 0) << "the map is built";
        sceneFilePath = nullptr;
        ShutDown();
    }
}

// The one colour depth in options.txt, 16 here, must reach both the colour bits and the depth bits
// of the request.
TEST(Program, AsksForTheWindowAndPixelFormatOfTheOptions) {
    ResetPlatformScript();
    ResetAppGlobals();
    Script().messagesAtSwap = {{1, Message(MessageKind::Close)}};
    TempFolder folder;
    folder.Write("options.txt", "300 200 1000 16 0");
    EXPECT_EQ(RunProgramIn(folder), 0);
    ASSERT_EQ(Script().openedWindows.size(), 1u);
    const WindowRequest& request = Script().openedWindows[0];
    EXPECT_STREQ(request.title, "Veltra v0.1");
    EXPECT_STREQ(request.className, "Veltra v0.1");
    EXPECT_EQ(request.clientWidth, 300);
    EXPECT_EQ(request.clientHeight, 200);
    EXPECT_FALSE(request.fullScreen);
    EXPECT_EQ(request.pixelFormat.colourBits, 16);
    EXPECT_EQ(request.pixelFormat.depthBits, 16);
    EXPECT_TRUE(request.pixelFormat.doubleBuffer);
}

} // namespace
