#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

// A heightmap or texture that the viewer refuses leaves it running without it: a box names
// the refused file (each case refuses one), its window works, Alt+F4 ends it with exit code 0,
// and standard error names the file and the cause. A
// FIFO with no writer is refused without blocking; a map whose mesh cannot be had under a
// memory limit is refused instead of ending the viewer with std::bad_alloc; a texture larger
// than OpenGL takes is refused from its header, before its 3 GB of pixels are read.
TEST(ViewerRefusedFiles, LeaveTheViewerRunningAndSayWhy) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* what;
        const char* scene;
        int memoryLimitMb;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a FIFO", "Fifo.raw 64 64 4 T.tga", 0,
         "veltra: heightmap \"Fifo.raw\": is a FIFO, not a regular file; no terrain is drawn\n"},
        {"a map too large for the memory", "Huge.raw 16384 16384 1 T.tga", 3000,
         "veltra: heightmap \"Huge.raw\": is too large to hold: no memory for its mesh of 8191 "
         "x 8191 patches; no terrain is drawn\n"},
        {"a texture larger than OpenGL takes", "Map.raw 64 64 4 Wide.bmp", 0,
         "veltra: texture \"Wide.bmp\": is 32768 x 32768 pixels, more than the "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("options.txt", "640 480 1000 24 0");
        folder.Write("map.scene", c.scene);
        ASSERT_EQ(mkfifo(folder.File("Fifo.raw").c_str(), 0644), 0);
        folder.Write("Map.raw", std::string(64 * 64, '\x20'));
        TgaLayout small;
        folder.Write("T.tga", TgaFile(small, PatternBytes(TgaPixelBytes(small))));
        // Sparse: the file holds the whole map without taking the space.
        int huge = open(folder.File("Huge.raw").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(huge, 0);
        ASSERT_EQ(ftruncate(huge, static_cast<off_t>(16384) * 16384), 0);
        close(huge);
        // Sparse too: a header that announces 32768 x 32768 pixels, and all of them.
        BmpLayout wide;
        wide.width = 32768;
        wide.height = 32768;
        folder.Write("Wide.bmp", BmpFile(wide, ""));
        ASSERT_EQ(
            truncate(folder.File("Wide.bmp").c_str(), static_cast<off_t>(54 + BmpPixelBytes(wide))),
            0);
        ViewerProcess viewer(folder.Path(), {"map.scene"}, false, c.memoryLimitMb);
        auto window = FindViewerWindow(kWindowTimeoutMs);
        ASSERT_TRUE(window) << viewer.ErrorOutput();
        auto box = FindWindow("Error", kWindowTimeoutMs);
        ASSERT_TRUE(box) << viewer.ErrorOutput();
        ASSERT_TRUE(AnswerBox(*box));
        // Closed once start-up has refused the file.
        WaitFor([&] { return viewer.ErrorOutput().find(c.line) != std::string::npos; },
                kWindowTimeoutMs);
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 0) << viewer.ErrorOutput();
        EXPECT_NE(viewer.ErrorOutput().find(c.line), std::string::npos) << viewer.ErrorOutput();
    }
}

} // namespace
