#include "tests/e2e/start_up_agreement.h"

#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
    // The folder inside the run's (its working folder) that holds the shipped scene; "" for the
    // working folder itself.
    std::string sceneFolder = "";
};

// In a case's command line and lines, "{here}/" and the path after it (up to a quote or the
// end) stand for that path in the run's folder, written as the viewer under test writes it.
constexpr const char* kHere = "{here}/";

// Where the viewer is started and how its scene is named: in the scene's folder or in another,
// by a relative or an absolute path, with blanks (which Windows' launchers quote) or in a
// Cyrillic folder. Every form finds the scene and the files it names beside it, and draws the
// landscape; a missing scene shows its box and then the default landscape, whose files come
// from the viewer's own scene folder when the working folder lacks them.
std::vector<AgreementCase> LaunchCases() {
    const std::string cyrillic = "\u043a\u0430\u0440\u0442\u044b";
    return {
        {"in the scene's folder, by its name",
         ViewerSession::kOptions,
         "valley.scene",
         {},
         0,
         800,
         600},
        {"from a folder without the landscape, with no scene named",
         ViewerSession::kOptions,
         "",
         {},
         0,
         800,
         600,
         "maps"},
        {"a scene in a folder below",
         ViewerSession::kOptions,
         "maps/valley.scene",
         {},
         0,
         800,
         600,
         "maps"},
        {"a scene by its absolute path",
         ViewerSession::kOptions,
         std::string(kHere) + "maps/valley.scene",
         {},
         0,
         800,
         600,
         "maps"},
        {"a path with blanks",
         ViewerSession::kOptions,
         "my maps/valley.scene",
         {},
         0,
         800,
         600,
         "my maps"},
        {"an absolute path with blanks",
         ViewerSession::kOptions,
         std::string(kHere) + "my maps/valley.scene",
         {},
         0,
         800,
         600,
         "my maps"},
        {"a folder with a Cyrillic name",
         ViewerSession::kOptions,
         cyrillic + "/valley.scene",
         {},
         0,
         800,
         600,
         cyrillic},
        {"a missing scene in a Cyrillic folder, by its absolute path",
         ViewerSession::kOptions,
         std::string(kHere) + cyrillic + "/nope.scene",
         {"veltra: scene file \"" + std::string(kHere) + cyrillic +
          "/nope.scene\": does not exist; the default scene is shown"},
         1,
         800,
         600,
         cyrillic},
    };
}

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

// `text` with its "{here}/..." path in `folder`, as the viewer under test writes it.
std::string Placed(const std::string& text, const std::string& folder, PathInViewer pathInViewer) {
    std::size_t at = text.find(kHere);
    if (at == std::string::npos) {
        return text;
    }
    std::size_t start = at + std::string(kHere).size();
    std::size_t end = std::min(text.find('"', start), text.size());
    return text.substr(0, at) + pathInViewer(folder + "/" + text.substr(start, end - start)) +
           text.substr(end);
}

// The lines of the table end where the viewer's own text begins: the size a window was made.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& seen) {
    ASSERT_EQ(seen.size(), lines.size()) << testing::PrintToString(seen);
    for (std::size_t index = 0; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index].substr(0, lines[index].size()), lines[index]);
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

void RunCase(StartViewer start, PathInViewer pathInViewer, int timeoutMs, const AgreementCase& c) {
    TempFolder folder;
    std::string sceneFolder = folder.File(c.sceneFolder);
    std::filesystem::create_directories(sceneFolder);
    CopyShippedScene(sceneFolder);
    folder.Write("options.txt", c.options);
    std::vector<std::string> arguments;
    if (!c.commandLine.empty()) {
        arguments.push_back(Placed(c.commandLine, folder.Path(), pathInViewer));
    }
    std::vector<std::string> lines;
    for (const std::string& line : c.lines) {
        lines.push_back(Placed(line, folder.Path(), pathInViewer));
    }
    std::unique_ptr<ViewerProcess> viewer = start(folder.Path(), arguments);
    for (int answered = 0; answered < c.boxes; ++answered) {
        auto box = FindWindow("Error", timeoutMs);
        ASSERT_TRUE(box) << viewer->ErrorOutput();
        ASSERT_TRUE(AnswerBox(*box));
    }
    if (c.width == 0) {
        EXPECT_EQ(viewer->WaitForExit(timeoutMs), 1) << viewer->ErrorOutput();
        ExpectLines(lines, ViewerLines(viewer->ErrorOutput()));
        return;
    }
    auto window = SettledViewerWindow(timeoutMs);
    ASSERT_TRUE(window) << viewer->ErrorOutput();
    EXPECT_FALSE(FindWindow("Error", 0)) << "no box beyond the table's";
    std::vector<std::string> seen = ViewerLines(viewer->ErrorOutput());
    ExpectLines(lines, seen);
    ExpectWindowSize(c, *window, seen);
    // The start-up view's checks are made for the window of a session.
    if (window->width == ViewerSession::kWidth && window->height == ViewerSession::kHeight) {
        std::optional<Screenshot> picture = SettledPicture(*window, kPictureTimeoutMs);
        ASSERT_TRUE(picture);
        ExpectTerrainInFrontOfTheGrid(*picture);
    }
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer->WaitForExit(timeoutMs), 0) << viewer->ErrorOutput();
}

} // namespace

void ExpectTheStartUpAgreementTable(StartViewer start, PathInViewer pathInViewer, int timeoutMs) {
    std::vector<AgreementCase> cases = Cases();
    std::vector<AgreementCase> launches = LaunchCases();
    cases.insert(cases.end(), launches.begin(), launches.end());
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunCase(start, pathInViewer, timeoutMs, c);
    }
}
