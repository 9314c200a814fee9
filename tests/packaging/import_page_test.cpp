#include "tests/packaging/installed_tree.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The options in the option column of a usage text: lines that start, after the indent given,
// with a dash ("  --output DIR  ..." or "  -h, --help  ...").
std::set<std::string> OptionsListed(const std::string& text, const std::string& indent) {
    std::set<std::string> options;
    const std::regex option("(^|[ ,])(--?[a-z][a-z-]*)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(indent + "-", 0) != 0) {
            continue;
        }
        std::string column =
            line.substr(indent.size(), line.find("  ", indent.size()) - indent.size());
        for (std::sregex_iterator match(column.begin(), column.end(), option), end; match != end;
             ++match) {
            options.insert((*match)[2]);
        }
    }
    return options;
}

// The manual page of the installed import tool names exactly the options of its own --help.
TEST(ImportManualPage, ListsTheOptionsOfTheToolsHelp) {
    InstalledTree tree;
    ASSERT_TRUE(tree.Installed());
    CommandResult help = RunShell(Quoted(tree.Root() + "/usr/bin/veltra-import") + " --help");
    ASSERT_EQ(help.exitCode, 0);
    CommandResult page = RunShell("LC_ALL=C.UTF-8 MANWIDTH=200 man -P cat -l " +
                                  Quoted(tree.Root() + "/usr/share/man/man1/veltra-import.1.gz"));
    ASSERT_EQ(page.exitCode, 0);
    std::set<std::string> helpOptions = OptionsListed(help.output, "  ");
    EXPECT_GE(helpOptions.size(), 9u) << help.output;
    EXPECT_EQ(OptionsListed(page.output, "       "), helpOptions) << page.output;
}

} // namespace
