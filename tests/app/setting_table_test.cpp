#include "app/app_context.h"
#include "app/configuration.h"
#include "app/scene_file.h"
#include "app/settings.h"
#include "platform/scripted/platform_script.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A value to give a setting, and whether its file's reader takes it.
struct Probe {
    std::string value;
    bool taken;
};

// A float as the files may write it, exactly.
std::string Exactly(float number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(number));
    return text;
}

// The values at the row's bounds, taken, and those just past them, refused; for the kinds
// without a range, the values of the kind and one that is not.
std::vector<Probe> ProbesOf(const SettingRow& row) {
    float least = static_cast<float>(row.least);
    float most = static_cast<float>(row.most);
    std::vector<Probe> probes;
    switch (row.value) {
    case SettingValue::NumberOrOff:
        probes.push_back({"off", true});
        [[fallthrough]];
    case SettingValue::Number:
        probes.push_back({Exactly(least), true});
        probes.push_back({Exactly(std::nextafter(least, -INFINITY)), false});
        if (row.most != kNoUpperBound) {
            probes.push_back({Exactly(most), true});
            probes.push_back({Exactly(std::nextafter(most, INFINITY)), false});
        }
        probes.push_back({"inf", false});
        break;
    case SettingValue::WholeNumber:
        probes = {{BoundText(row.least), true},
                  {BoundText(row.least - 1), false},
                  {BoundText(row.most), true},
                  {BoundText(row.most + 1), false},
                  {BoundText(row.least) + ".5", false}};
        break;
    case SettingValue::OnOff:
        probes = {{"on", true}, {"off", true}, {"yes", false}};
        break;
    case SettingValue::RendererName:
        for (int index = 0; index < kRendererNameCount; ++index) {
            probes.push_back({RendererName(static_cast<TerrainRenderer>(index)), true});
        }
        probes.push_back({"fast", false});
        break;
    case SettingValue::NodataLook:
        probes = {{"grey", true}, {"hide", true}, {"gray", false}};
        break;
    case SettingValue::Point:
        probes = {{"1 -2 3e2", true}, {"1 2", false}, {"1 nan 3", false}};
        break;
    case SettingValue::Folder:
        probes = {{"shots", true}, {"", false}};
        break;
    case SettingValue::Name:
        probes = {{"WGS 84 / UTM zone 32N", true}, {"", false}};
        break;
    case SettingValue::File:
        probes = {{"/etc/ssl/team ca.pem", true}, {"", false}};
        break;
    case SettingValue::FramePoint:
        probes = {{"0 12.5 -180 90", true}, {"1e3 0 180 -90", true}, {"0 0 180.001 0", false},
                  {"0 0 0 -90.001", false}, {"0 0 6.1", false},      {"0 0 6.1 49 2", false},
                  {"0 nan 6.1 49", false}};
        break;
    }
    return probes;
}

// The warning of each setting for a bad value, as the user reads it after the line number.
const std::map<std::string, std::string>& BadValueWarnings() {
    static const std::map<std::string, std::string> warnings = {
        {"renderer", "bad value for renderer (designed or lod expected), the setting is kept"},
        {"pixel-error",
         "bad value for pixel-error (a number of pixels, 0 or more expected), the setting is "
         "kept"},
        {"speed",
         "bad value for speed (a number of units a second from 0.001 to 1000000 expected), the "
         "setting is kept"},
        {"ground-clearance",
         "bad value for ground-clearance (off or a number of units from 0 to 1000000 expected), "
         "the setting is kept"},
        {"sky", "bad value for sky (on or off expected), the setting is kept"},
        {"speed-follows-height",
         "bad value for speed-follows-height (on or off expected), the setting is kept"},
        {"grid", "bad value for grid (on or off expected), the setting is kept"},
        {"screenshot-folder",
         "bad value for screenshot-folder (a folder expected), the setting is kept"},
        {"mouse-sensitivity",
         "bad value for mouse-sensitivity (a number from 0.01 to 100 expected), the setting is "
         "kept"},
        {"invert-mouse", "bad value for invert-mouse (on or off expected), the setting is kept"},
        {"field-of-view",
         "bad value for field-of-view (a number of degrees from 1 to 179 expected), the setting "
         "is kept"},
        {"start-position",
         "bad value for start-position (three numbers X Y Z expected), the setting is kept"},
        {"start-target",
         "bad value for start-target (three numbers X Y Z expected), the setting is kept"},
        {"view-depth",
         "bad value for view-depth (a whole number of units from 1 to 10000000 expected), the "
         "setting is kept"},
        {"memory-budget",
         "bad value for memory-budget (a whole number of MB from 32 to 1048576 expected), the "
         "setting is kept"},
        {"nodata", "bad value for nodata (grey or hide expected), the setting is kept"},
        {"frame-ground-x",
         "bad value for frame-ground-x (a number of metres a unit from 0.0001 to 10000000 "
         "expected), the setting is kept"},
        {"frame-ground-z",
         "bad value for frame-ground-z (a number of metres a unit from 0.0001 to 10000000 "
         "expected), the setting is kept"},
        {"frame-height-scale",
         "bad value for frame-height-scale (a number of metres a unit from 0.0001 to 10000000 "
         "expected), the setting is kept"},
        {"frame-height-offset",
         "bad value for frame-height-offset (a number of metres from -100000 to 100000 "
         "expected), the setting is kept"},
        {"frame-crs", "bad value for frame-crs (a name expected), the setting is kept"},
        {"frame-point",
         "bad value for frame-point (four numbers X Z LONGITUDE LATITUDE, the degrees from -180 "
         "to 180 and -90 to 90 expected), the setting is kept"},
        {"scale-bar", "bad value for scale-bar (on or off expected), the setting is kept"},
        {"tile-cache-mb",
         "bad value for tile-cache-mb (a whole number of MB from 0 to 1048576 expected), the "
         "setting is kept"},
        {"tls-ca-file", "bad value for tls-ca-file (a file expected), the setting is kept"},
    };
    return warnings;
}

// What options.txt with the setting line `name value` gives: its warnings, and the setting as
// the record holds it afterwards, written as the file writes it.
std::vector<std::string> ReadFromOptions(const SettingRow& row, const std::string& value,
                                         std::string* held) {
    ResetPlatformScript();
    ResetAppGlobals();
    TempFolder folder;
    InWorkingFolder work(folder.Path());
    folder.Write("options.txt", "800 600 1000 24 0\n" + std::string(row.name) + " " + value);
    SetDefaults();
    CapturedDiagnostics diagnostics;
    ReadOptionsFile();
    for (const SettingKind<Settings>& kind : kOptionsSettings) {
        if (kind.row == &row) {
            *held = kind.format(appContext.settings);
        }
    }
    return diagnostics.Lines();
}

std::vector<std::string> ReadFromScene(const SettingRow& row, const std::string& value,
                                       std::string* held, std::string* path) {
    ResetPlatformScript();
    TempFolder folder;
    *path = folder.Write("map.scene",
                         "Map.raw 64 64 4 T.tga\n" + std::string(row.name) + " " + value + "\n");
    CapturedDiagnostics diagnostics;
    SceneDescription scene = DecideScene(path->c_str());
    for (const SettingKind<SceneSettings>& kind : kSceneSettings) {
        if (kind.row == &row) {
            *held = kind.format(scene.settings);
        }
    }
    return diagnostics.Lines();
}

// Each row's range is what its files' readers take: the bounds and the values of its kind are
// taken as given, the values just past the bounds refused with the row's warning, the setting
// left as it was; each number's default is what a file that does not give it leaves.
TEST(SettingTable, EachRowsRangeAndDefaultAreWhatTheReadersEnforce) {
    const Settings defaults;
    for (const SettingRow* row : kViewerSettings) {
        SCOPED_TRACE(row->name);
        ASSERT_EQ(BadValueWarnings().count(row->name), 1u);
        const std::string warning = BadValueWarnings().at(row->name);
        std::string unset;
        if (row->files & kInOptionsFile) {
            ReadFromOptions(*row, "", &unset);
        }
        for (const Probe& probe : ProbesOf(*row)) {
            SCOPED_TRACE("value \"" + probe.value + "\"");
            if (row->files & kInOptionsFile) {
                std::string held;
                std::vector<std::string> lines = ReadFromOptions(*row, probe.value, &held);
                const std::vector<std::string> refused = {"veltra: options.txt line 2: " + warning};
                EXPECT_EQ(lines, probe.taken ? std::vector<std::string>{} : refused);
                EXPECT_EQ(SettingGiven(appContext.optionsGiven, *row), probe.taken);
                EXPECT_EQ(held, probe.taken ? held : unset);
            }
            if (row->files & kInSceneFile) {
                std::string held;
                std::string path;
                std::vector<std::string> lines = ReadFromScene(*row, probe.value, &held, &path);
                const std::vector<std::string> refused = {"veltra: " + path +
                                                          " line 2: " + warning};
                EXPECT_EQ(lines, probe.taken ? std::vector<std::string>{} : refused);
                EXPECT_EQ(held.empty(), !probe.taken) << held;
            }
        }
        bool number = row->value == SettingValue::Number || row->value == SettingValue::NumberOrOff;
        if ((row->files & kInOptionsFile) && number) {
            EXPECT_EQ(unset, FormatSettingValue(*row, static_cast<float>(row->byDefault)));
        }
    }
    EXPECT_FLOAT_EQ(defaults.speed, kDesignedSpeed);
    EXPECT_FLOAT_EQ(defaults.fieldOfView, kDesignedFieldOfView);
    EXPECT_FLOAT_EQ(defaults.groundClearance, kGroundClearanceOff);
}

// The text of a groff line with its fonts and escapes taken out: a macro line's arguments,
// quoted or not, joined as the macros that alternate fonts join them.
std::string PlainText(const std::string& line) {
    std::string text;
    bool macro = !line.empty() && line[0] == '.';
    std::size_t at = macro ? line.find(' ') : 0;
    if (at == std::string::npos) {
        return "";
    }
    bool quoted = false;
    for (; at < line.size(); ++at) {
        char c = line[at];
        if (macro && c == '"') {
            quoted = !quoted;
        } else if (macro && c == ' ' && !quoted) {
            continue;
        } else if (c == '\\' && at + 1 < line.size() && line[at + 1] == 'f') {
            at += 2;
        } else if (c == '\\' && at + 1 < line.size() && line[at + 1] == '-') {
            text += '-';
            ++at;
        } else if (c == '\\' && at + 1 < line.size() && line[at + 1] == '(') {
            at += 3;
        } else {
            text += c;
        }
    }
    return text;
}

// One setting entry of the manual page: its tag ("speed u", "sky on|off") and its whole text.
struct PageEntry {
    std::string tag;
    std::string text;
};

// The entries of the list that follows the line of the page that starts with `opening`, up to
// its end (".RE"), by the names their tags start with ("a u, b on|off" names a and b).
std::map<std::string, PageEntry> PageList(const std::vector<std::string>& page,
                                          const std::string& opening) {
    std::map<std::string, PageEntry> entries;
    std::size_t at = 0;
    while (at < page.size() && page[at].rfind(opening, 0) != 0) {
        ++at;
    }
    std::vector<std::string> names;
    for (; at < page.size() && page[at] != ".RE"; ++at) {
        if (page[at] == ".TP" && at + 1 < page.size()) {
            names.clear();
            std::string tag = PlainText(page[++at]);
            for (std::size_t from = 0; from != std::string::npos;) {
                std::size_t comma = tag.find(',', from);
                std::string part =
                    tag.substr(from, comma == std::string::npos ? comma : comma - from);
                part.erase(0, part.find_first_not_of(' '));
                std::string name = part.substr(0, part.find(' '));
                names.push_back(name);
                entries[name] = {part, ""};
                from = comma == std::string::npos ? comma : comma + 1;
            }
            continue;
        }
        for (const std::string& name : names) {
            entries[name].text += " " + PlainText(page[at]);
        }
    }
    return entries;
}

// How the page's tag shows the kind of value after the name.
std::string TagValue(const SettingRow& row) {
    switch (row.value) {
    case SettingValue::OnOff:
        return "on|off";
    case SettingValue::RendererName: {
        std::string names;
        for (int index = 0; index < kRendererNameCount; ++index) {
            names += (index == 0 ? "" : "|") +
                     std::string(RendererName(static_cast<TerrainRenderer>(index)));
        }
        return names;
    }
    case SettingValue::NumberOrOff:
        return "|off";
    case SettingValue::NodataLook:
        return "grey|hide";
    default:
        return "";
    }
}

// What the page must say of a row's range: "0.001 to 1000000", "0 or more".
std::string RangeOnThePage(const SettingRow& row) {
    bool ranged = row.value == SettingValue::Number || row.value == SettingValue::WholeNumber ||
                  row.value == SettingValue::NumberOrOff;
    if (!ranged) {
        return "";
    }
    if (row.most == kNoUpperBound) {
        return BoundText(row.least) + " or more";
    }
    return BoundText(row.least) + " to " + BoundText(row.most);
}

// veltra(1) lists under options.txt and under the scene file exactly the settings that the
// setting table lets each give, each with its kind of value, its range and its default (in
// the options list; the scene's list describes its own settings alone), and the speed keys'
// bounds and the keys' default speed are the speed setting's.
TEST(SettingTable, TheManualPageListsEverySettingWithItsRangeAndDefault) {
    std::vector<std::string> page =
        LinesOf(FileContents(VELTRA_SOURCE_DIR "/packaging/veltra.1.in"));
    ASSERT_FALSE(page.empty());
    const std::map<std::string, PageEntry> lists[] = {
        PageList(page, "After the numbers it may hold settings"),
        PageList(page, "After a complete fifth item it may hold settings"),
    };
    const unsigned files[] = {kInOptionsFile, kInSceneFile};
    const Settings defaults;
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list == 0 ? "options.txt" : "scene file");
        std::set<std::string> rows;
        for (const SettingRow* row : kViewerSettings) {
            if ((row->files & files[list]) == 0) {
                continue;
            }
            SCOPED_TRACE(row->name);
            rows.insert(row->name);
            auto entry = lists[list].find(row->name);
            ASSERT_NE(entry, lists[list].end());
            const PageEntry& listed = entry->second;
            EXPECT_NE(listed.tag.find(TagValue(*row)), std::string::npos) << listed.tag;
            bool described = list == 0 || (row->files & kInOptionsFile) == 0;
            if (!described) {
                continue;
            }
            std::string said = listed.tag + listed.text;
            EXPECT_NE(said.find(RangeOnThePage(*row)), std::string::npos) << said;
            for (const SettingKind<Settings>& kind : kOptionsSettings) {
                std::string byDefault = kind.row == row ? kind.format(defaults) : "";
                if (!byDefault.empty()) {
                    EXPECT_NE(said.find("default " + byDefault), std::string::npos) << said;
                }
            }
        }
        std::set<std::string> listedNames;
        for (const auto& [name, entry] : lists[list]) {
            listedNames.insert(name);
        }
        EXPECT_EQ(listedNames, rows);
    }
    std::string whole;
    for (const std::string& line : page) {
        whole += " " + PlainText(line);
    }
    EXPECT_NE(whole.find("between " + BoundText(kSpeedSetting.least) + " and " +
                         BoundText(kSpeedSetting.most) + " units a second"),
              std::string::npos);
    EXPECT_NE(whole.find("at " + BoundText(kSpeedSetting.byDefault) + " units a second unless"),
              std::string::npos);
}

} // namespace
