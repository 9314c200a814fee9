#include "tests/e2e/viewer_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// These end before any window: they are run with no display at all, where a window could not
// be made and the viewer would end with exit code 1.
TEST(ViewerCommandLine, HelpAndVersionEndWithZeroWithoutAWindow) {
    TempFolder folder;
    for (const char* word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        ViewerProcess viewer(folder.Path(), {word}, true);
        EXPECT_EQ(viewer.WaitForExit(20000), 0) << viewer.ErrorOutput();
        EXPECT_EQ(viewer.ErrorOutput(), "");
    }
}

// An elevation model is imported while the viewer's window shows that it is: where no window
// can be made, the run ends at start-up as it does for a scene, before any import.
TEST(ViewerCommandLine, WithoutADisplayAnElevationModelEndsTheRunBeforeAnyImport) {
    TempFolder folder;
    CopyShippedScene(folder.Path());
    folder.Write("dem.tif", std::string("II*\0\x08\0\0\0", 8));
    ViewerProcess viewer(folder.Path(), {"dem.tif"}, true);
    EXPECT_EQ(viewer.WaitForExit(20000), 1);
    std::string errors = viewer.ErrorOutput();
    EXPECT_NE(errors.find("veltra: the window cannot be made: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("veltra-import"), std::string::npos) << errors;
}

} // namespace
