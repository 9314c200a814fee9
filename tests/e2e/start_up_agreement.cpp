#include "tests/e2e/start_up_agreement.h"

#include "tests/e2e/viewer_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// A window size of the table: an exact one, or kFits for a window larger than the screen,
// which is made as large as fits there, frame and all.
constexpr int kFits = -1;

struct AgreementCase {
    const char* what;
    std::string options;
    std::string commandLine;
    std::vector<std::string> lines; // each line the viewer writes, in order, without its end
    int boxes;                      // error boxes answered before the window shows
    int width;                      // 0: no window, the run ends with exit code 1
    int height;
};

const std::string kLongPath(5000, 'a');

const std::vector<AgreementCase>& Cases() {
    static const std::vector<AgreementCase> cases = {
        {"a width past an int",
         "99999999999999999999 600 1000 24 0",
         "",
         {"veltra: options file \"options.txt\": its window width 99999999999999999999 is out of "
          "range (-2147483648 to 2147483647); the default 640 is kept"},
         0,
         640,
         600},
        {"negative sizes",
         "-800 -600 1000 24 0",
         "",
         {"veltra: options file \"options.txt\": its window width -800 is not a size (1 pixel or "
          "more); the default 640 is kept",
          "veltra: options file \"options.txt\": its window height -600 is not a size (1 pixel or "
          "more); the default 480 is kept"},
         0,
         640,
         480},
        {"999 colour bits: the closest format", "800 600 1000 999 0", "", {}, 0, 800, 600},
        {"-5 colour bits: the closest format", "800 600 1000 -5 0", "", {}, 0, 800, 600},
        {"0 colour bits: any format", "800 600 1000 0 0", "", {}, 0, 800, 600},
        {"a window wider than the screen",
         "100000 600 1000 24 0",
         "",
         {"veltra: a window of 100000 x 600 pixels does not fit on the screen; it is made "},
         0,
         kFits,
         600},
        {"full screen in a mode the display lacks, at 24 bits",
         "701 503 1000 24 1",
         "",
         {"veltra: the display has no mode of 701 x 503 pixels at 24 bits for full screen; the "
          "viewer ends"},
         1,
         0,
         0},
        {"a command line longer than a path",
         ViewerSession::kOptions,
         kLongPath,
         {"veltra: scene file \"" + kLongPath.substr(0, 300) +
          "...\": is a path of 5000 characters, more than the 4095 a path may have; the default "
          "scene is shown"},
         1,
         800,
         600},
    };
    return cases;
}

// The viewer's lines, without what the system's libraries may add to standard error, and
// without the carriage return of Windows' line end.
std::vector<std::string> ViewerLines(const std::string& errorOutput) {
    std::vector<std::string> lines;
    for (std::string line : LinesOf(errorOutput)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("veltra: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The lines of the table end where the viewer's own text begins: the size a window was made.
void ExpectLines(const AgreementCase& c, const std::vector<std::string>& seen) {
    ASSERT_EQ(seen.size(), c.lines.size()) << testing::PrintToString(seen);
    for (std::size_t index = 0; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index].substr(0, c.lines[index].size()), c.lines[index]);
    }
}

void ExpectWindowSize(const AgreementCase& c, const XWindow& window,
                      const std::vector<std::string>& seen) {
    if (c.width != kFits) {
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, c.height);
        return;
    }
    auto screen = ScreenSize();
    ASSERT_TRUE(screen);
    EXPECT_GE(window.x, 0);
    EXPECT_GE(window.y, 0);
    EXPECT_LE(window.x + window.width, screen->first) << "the window fits on the screen";
    EXPECT_LE(window.y + window.height, screen->second);
    EXPECT_GT(window.width, screen->first - 100) << "as wide as fits";
    EXPECT_EQ(window.height, c.height);
    std::string made = std::to_string(window.width) + " x " + std::to_string(window.height);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().substr(seen.back().size() - made.size()), made);
}

void RunCase(StartViewer start, int timeoutMs, const AgreementCase& c) {
    TempFolder folder;
    CopyShippedScene(folder.Path());
    folder.Write("options.txt", c.options);
    std::vector<std::string> arguments;
    if (!c.commandLine.empty()) {
        arguments.push_back(c.commandLine);
    }
    std::unique_ptr<ViewerProcess> viewer = start(folder.Path(), arguments);
    for (int answered = 0; answered < c.boxes; ++answered) {
        auto box = FindWindow("Error", timeoutMs);
        ASSERT_TRUE(box) << viewer->ErrorOutput();
        ASSERT_TRUE(AnswerBox(*box));
    }
    if (c.width == 0) {
        EXPECT_EQ(viewer->WaitForExit(timeoutMs), 1) << viewer->ErrorOutput();
        ExpectLines(c, ViewerLines(viewer->ErrorOutput()));
        return;
    }
    auto window = SettledViewerWindow(timeoutMs);
    ASSERT_TRUE(window) << viewer->ErrorOutput();
    EXPECT_FALSE(FindWindow("Error", 0)) << "no box beyond the table's";
    std::vector<std::string> seen = ViewerLines(viewer->ErrorOutput());
    ExpectLines(c, seen);
    ExpectWindowSize(c, *window, seen);
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer->WaitForExit(timeoutMs), 0) << viewer->ErrorOutput();
}

} // namespace

void ExpectTheStartUpAgreementTable(StartViewer start, int timeoutMs) {
    for (const AgreementCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        RunCase(start, timeoutMs, c);
    }
}
