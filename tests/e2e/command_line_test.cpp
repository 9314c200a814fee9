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

TEST(ViewerCommandLine, AnElevationModelIsRefusedInOneLineNamingTheImporter) {
    TempFolder folder;
    folder.Write("dem.tif", std::string("II*\0\x08\0\0\0", 8));
    ViewerProcess viewer(folder.Path(), {"dem.tif"}, true);
    EXPECT_EQ(viewer.WaitForExit(20000), 1);
    EXPECT_EQ(viewer.ErrorOutput(),
              "veltra: dem.tif is a TIFF image, not a scene file; to view it as an elevation "
              "model: veltra-import --view dem.tif\n");
}

} // namespace
