/*
 * Runs the viewer on files it must refuse, one table row at a time, each in a fresh folder. The
 * row's writer makes the file, the caller's start function launches the viewer on it, and the
 * checks follow the run in order: error box, standard error, answer, default picture, close, exit
 * code. A failed ASSERT leaves the function, so later rows are not run.
 */
#include "tests/e2e/elevation_refusal_checks.h"

#include "media/png_writer.h"
#include "tests/e2e/hill_grid.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

// A 16 x 16 photograph: three bands of red, green and blue, no elevation.
bool WritePhotograph(const std::string& path) {
    std::vector<std::uint8_t> pixels(16 * 16 * 3);
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        // The cast keeps the low byte, so values wrap: index 36 gives 252, index 37 gives 259 -
        // 256 = 3.
        pixels[at] = static_cast<std::uint8_t>(at * 7);
    }
    return WritePng(path.c_str(), 16, 16, 3, pixels.data());
}

} // namespace

void ExpectElevationModelRefusals(const RefusalStart& start, int timeoutMs) {
    struct Case {
        const char* what;
        bool importerBeside;
        const char* file;
        bool (*write)(const std::string& path);
        const char* reason; // on standard error
    };
    const Case cases[] = {
        {"no importer", false, "hill.asc", WriteHillGrid,
         "is an ASCII grid, not a scene file, and veltra-import, which imports it, is not beside "
         "the viewer; with veltra-import installed elsewhere: veltra-import --view hill.asc"},
        {"a photograph", true, "photo.png", WritePhotograph, "veltra: veltra-import: photo.png: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CopyShippedScene(folder.Path());
        ASSERT_TRUE(c.write(folder.File(c.file)));
        // Declared after the folder, so it is destroyed first, while the folder still exists.
        std::unique_ptr<ViewerProcess> viewer = start(folder.Path(), c.file, c.importerBeside);
        std::optional<XWindow> box = FindPlacedWindow("Error", timeoutMs);
        ASSERT_TRUE(box) << viewer->ErrorOutput();
        EXPECT_TRUE(FindViewerWindow(0)) << "the box comes over the viewer's own title";
        // Read before the box is answered, so the reason must already be written by then.
        std::string errors = viewer->ErrorOutput();
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_NE(errors.find("; the default scene is shown"), std::string::npos) << errors;
        ASSERT_TRUE(AnswerBox(*box));
        std::optional<XWindow> window = SettledViewerWindow(timeoutMs);
        ASSERT_TRUE(window) << viewer->ErrorOutput();
        EXPECT_TRUE(SettledPicture(*window, kPictureTimeoutMs));
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer->WaitForExit(20000), 0) << viewer->ErrorOutput();
        // Both names are checked in each case, though only one file was written.
        EXPECT_FALSE(std::filesystem::exists(folder.File("cache/veltra/hill/hill.scene")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("cache/veltra/photo/photo.scene")));
    }
}
