#include "app/key_overlays.h"
#include "app/setting_table.h"
#include "tests/support/file_contents.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The Windows users' README.txt (packaging/windows/README.txt.in) against the viewer's own
// tables: its key list is the F1 panel's, line for line, and its list of settings names every
// setting that options.txt may give, and no other.

namespace {

// The lines of the README's section titled `title` (a line underlined with dashes), up to the
// next title.
std::vector<std::string> Section(const std::string& title) {
    std::vector<std::string> lines =
        LinesOf(FileContents(VELTRA_SOURCE_DIR "/packaging/windows/README.txt.in"));
    std::vector<std::string> section;
    bool inside = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        bool isTitle = !lines[i].empty() && lines[i + 1] == std::string(lines[i].size(), '-');
        if (isTitle) {
            inside = lines[i] == title;
            ++i;
        } else if (inside) {
            section.push_back(lines[i]);
        }
    }
    if (inside) {
        section.push_back(lines.back());
    }
    return section;
}

// The section's list entries: its lines indented by exactly two spaces, without them (the
// deeper lines go on an entry).
std::vector<std::string> ListEntries(const std::string& title) {
    std::vector<std::string> entries;
    for (const std::string& line : Section(title)) {
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
            entries.push_back(line.substr(2));
        }
    }
    return entries;
}

TEST(WindowsReadme, ListsTheKeysAsTheF1PanelDoesLineForLine) {
    std::vector<std::string> panel(kKeysPanelLines, kKeysPanelLines + kKeysPanelLineCount);
    EXPECT_EQ(ListEntries("Keys"), panel);
}

TEST(WindowsReadme, ListsEverySettingOfOptionsTxtAndNoOther) {
    std::set<std::string> listed;
    for (const std::string& entry : ListEntries("options.txt")) {
        listed.insert(entry.substr(0, entry.find(' ')));
    }
    std::set<std::string> settings;
    for (const SettingRow* row : kViewerSettings) {
        if ((row->files & kInOptionsFile) != 0) {
            settings.insert(row->name);
        }
    }
    EXPECT_EQ(listed, settings);
}

} // namespace
