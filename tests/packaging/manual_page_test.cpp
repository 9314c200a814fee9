#include "tests/packaging/installed_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Page {
    std::string command;
    std::string path;
};

// Each page as the build makes it, and the installed pages compressed.
std::vector<Page> Pages(const InstalledTree& tree) {
    std::vector<Page> pages;
    for (const char* command : {"veltra", "veltra-demo", "veltra-import"}) {
        pages.push_back(
            {command, std::string(VELTRA_RELEASE_BUILD "/packaging/") + command + ".1"});
    }
    for (const char* command : {"veltra", "veltra-demo"}) {
        pages.push_back({command, tree.Root() + "/usr/share/man/man1/" + command + ".1.gz"});
    }
    return pages;
}

// `man -l` renders every page with no warning from the formatter (checked as lintian checks,
// with warnings on), and the text has the sections a manual page needs.
TEST(ManualPages, RenderWithoutWarnings) {
    InstalledTree tree;
    ASSERT_TRUE(tree.Installed());
    for (const Page& page : Pages(tree)) {
        SCOPED_TRACE(page.path);
        CommandResult warnings = RunShell("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man "
                                          "--warnings -E UTF-8 -l -Tutf8 -Z " +
                                          Quoted(page.path) + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings.exitCode, 0);
        EXPECT_EQ(warnings.output, "");
        CommandResult text =
            RunShell("LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat -l " + Quoted(page.path) + " 2>&1");
        EXPECT_EQ(text.exitCode, 0) << text.output;
        for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"}) {
            EXPECT_NE(text.output.find(std::string("\n") + heading + "\n"), std::string::npos)
                << heading;
        }
        EXPECT_NE(text.output.find("\n       " + page.command + " - "), std::string::npos)
            << text.output;
    }
}

} // namespace
