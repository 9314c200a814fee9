#include "tests/support/temp_folder.h"
#include "tools/import/scene_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The pasted "View it" line calls the viewer by name only where the shell finds that same
// viewer first on PATH; a viewer in the build or in a moved installation is called by its path.
TEST(ViewerCommandWord, ByNameOnlyWhenTheShellFindsThatViewerFirst) {
    TempFolder root;
    for (const char* folder : {"my build/app", "usr/bin", "links", "empty"}) {
        fs::create_directories(root.File(folder));
    }
    std::string viewer = root.Write("my build/app/veltra", "");
    std::string other = root.Write("usr/bin/veltra", "");
    fs::create_symlink(viewer, root.File("links/veltra"));
    std::string quoted = "'" + viewer + "'";
    struct Case {
        const char* name;
        std::string searchPath;
        std::string expected;
    };
    const Case cases[] = {
        {"the viewer's own folder", root.File("empty") + ":" + root.File("my build/app"), "veltra"},
        {"a link to the viewer", root.File("links"), "veltra"},
        {"another veltra comes first", root.File("usr/bin") + ":" + root.File("links"), quoted},
        {"no veltra on PATH", root.File("empty"), quoted},
        {"empty entries are skipped", "::" + root.File("links") + ":", "veltra"},
        {"PATH is empty", "", quoted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewerCommandWord(viewer, c.searchPath.c_str()), c.expected);
    }
    EXPECT_EQ(ViewerCommandWord(viewer, nullptr), quoted) << "PATH not set";
    EXPECT_EQ(ViewerCommandWord("veltra", root.File("empty").c_str()), "veltra")
        << "no viewer found beside the tool: the installed one is meant";
    EXPECT_EQ(ViewerCommandWord(other, root.File("links").c_str()), other);
}

} // namespace
