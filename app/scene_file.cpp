/*
 * Reads a scene file from an open C file and writes one back as text. Five items come first, a
 * heightmap name, three whole numbers and a texture name, and the setting lines after them are
 * read only when all five are there. The result is the number of items read, or a value of its own
 * for a refused file. Reading and writing the settings both go through one table, so a row added
 * to it serves both.
 */
#include "app/scene_file.h"

#include "app/setting_lines.h"
#include "media/escaped_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Stores `cause` in `why` when it is not null, and gives the refusal.
int RefuseScene(std::string* why, const std::string& cause) {
    // Callers may pass null when they do not want the cause.
    if (why != nullptr) {
        *why = cause;
    }
    return kSceneRefused;
}

// Reads one file name; a name longer than kMaxSceneFileName characters refuses the file.
int ReadFileName(std::FILE* file, std::string* name, std::string* why) {
    // The width in the format below must not exceed kMaxSceneFileName, or the name and its closing
    // null would overrun the buffer.
    char buffer[kMaxSceneFileName + 1];
    int read = std::fscanf(file, "%254s", buffer);
    if (read != 1) {
        return read;
    }
    // The read stops at its width even in the middle of a name, so a next character that is not
    // white space means that the name goes on.
    int next = std::fgetc(file);
    if (next != EOF && !std::isspace(next)) {
        return RefuseScene(why, "names a file longer than " + std::to_string(kMaxSceneFileName) +
                                    " characters");
    }
    *name = buffer;
    return 1;
}

// The first item is a run of any characters, so it cannot fail to convert: the file is
// unreadable only when a name does not fit or a number is too large.
int ReadItems(std::FILE* file, SceneDescription* scene, std::string* why) {
    int first = ReadFileName(file, &scene->heightmapFile, why);
    // Covers a file that ends before any name, whose EOF is passed on, as well as a refusal.
    if (first != 1) {
        return first;
    }
    const char* const kNumberItems[] = {"width", "height", "step"};
    int* const numbers[] = {&scene->width, &scene->height, &scene->step};
    for (int index = 0; index < 3; ++index) {
        int read = ReadWholeNumber(file, kNumberItems[index], numbers[index], why);
        if (read != 1) {
            // Counts the items before the one that failed: 1 when the width is no number, 3 when
            // the step is none. A number out of range refuses the file instead.
            return read == kNumberOutOfRange ? kSceneRefused : 1 + index;
        }
    }
    int last = ReadFileName(file, &scene->textureFile, why);
    // Gives 5 with a texture name and 4 when the file ends before it.
    return last == kSceneRefused ? kSceneRefused : 4 + (last == 1 ? 1 : 0);
}

} // namespace

constexpr SettingKind<SceneSettings> kSceneSettings[kSceneSettingCount] = {
    SettingOf<kStartPositionSetting, &SceneSettings::startPosition>(),
    SettingOf<kStartTargetSetting, &SceneSettings::startTarget>(),
    SettingOf<kViewDepthSetting, &SceneSettings::viewDepth>(),
    SettingOf<kRendererSetting, &SceneSettings::renderer>(),
    SettingOf<kGroundClearanceSetting, &SceneSettings::groundClearance>(),
    SettingOf<kSkySetting, &SceneSettings::sky>(),
    SettingOf<kSpeedSetting, &SceneSettings::speed>(),
    SettingOf<kSpeedFollowsHeightSetting, &SceneSettings::speedFollowsHeight>(),
    SettingOf<kGridSetting, &SceneSettings::grid>(),
    SettingOf<kMemoryBudgetSetting, &SceneSettings::memoryBudget>(),
    SettingOf<kNodataSetting, &SceneSettings::nodata>(),
    SettingOf<kFrameGroundXSetting, &SceneSettings::frameGroundX>(),
    SettingOf<kFrameGroundZSetting, &SceneSettings::frameGroundZ>(),
    SettingOf<kFrameHeightScaleSetting, &SceneSettings::frameHeightScale>(),
    SettingOf<kFrameHeightOffsetSetting, &SceneSettings::frameHeightOffset>(),
    SettingOf<kFrameCrsSetting, &SceneSettings::frameCrs>(),
    SettingOf<kFramePointSetting, &SceneSettings::framePoints>(),
    SettingOf<kScaleBarSetting, &SceneSettings::scaleBar>(),
};

// Stops the build when a setting is allowed in scene files but has no row above.
static_assert(ListsTheRowsOf(kInSceneFile, kSceneSettings),
              "a scene file reads every setting that the setting table lets it give");

// The rows of the start view's two points, whose lines the settings keep.
constexpr int kStartPositionRow = RowIndex(kSceneSettings, kStartPositionSetting);
constexpr int kStartTargetRow = RowIndex(kSceneSettings, kStartTargetSetting);

// Lists the settings by hand, apart from the table: a new one has to be added here too, or a scene
// giving only that setting counts as giving none. The frame's points are a list, so they count by
// not being empty.
bool SceneSettings::AnyGiven() const {
    return startPosition || startTarget || viewDepth || renderer || groundClearance || sky ||
           speed || speedFollowsHeight || grid || memoryBudget || nodata || frameGroundX ||
           frameGroundZ || frameHeightScale || frameHeightOffset || frameCrs ||
           !framePoints.empty() || scaleBar;
}

int ReadSceneFile(std::FILE* file, const char* fileName, SceneDescription* scene,
                  std::string* why) {
    int read = ReadItems(file, scene, why);
    if (read == 5) {
        int line = CurrentLineNumber(file);
        // Indexed by table row; a row that no line gave keeps 0.
        int lines[kSceneSettingCount] = {};
        ReadSettingLines(file, line, fileName, kSceneSettings, &scene->settings, &lines);
        scene->settings.startPositionLine = lines[kStartPositionRow];
        scene->settings.startTargetLine = lines[kStartTargetRow];
    }
    return read;
}

std::string FormatSceneFile(const SceneDescription& scene) {
    std::string text = scene.heightmapFile + " " + std::to_string(scene.width) + " " +
                       std::to_string(scene.height) + " " + std::to_string(scene.step) + " " +
                       scene.textureFile + "\n";
    for (const SettingKind<SceneSettings>& kind : kSceneSettings) {
        std::string value = kind.format(scene.settings);
        // A value may hold several lines, and each is written as a setting line of its own: "1
        // 2\n3 4" is cut at 3, goes on at 4 and gives two lines with the same name. An empty value
        // writes no line.
        for (std::size_t at = 0; at < value.size();) {
            std::size_t end = std::min(value.find('\n', at), value.size());
            text += std::string(kind.row->name) + " " + value.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    return text;
}
