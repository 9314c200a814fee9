#include "app/scene_file.h"

#include "app/setting_lines.h"
#include "media/escaped_text.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

// Stores `cause` in `why` when it is not null, and gives the refusal.
int RefuseScene(std::string* why, const std::string& cause) {
    if (why != nullptr) {
        *why = cause;
    }
    return kSceneRefused;
}

// Reads one file name; a name longer than kMaxSceneFileName characters refuses the file.
int ReadFileName(std::FILE* file, std::string* name, std::string* why) {
    char buffer[kMaxSceneFileName + 1];
    int read = std::fscanf(file, "%254s", buffer);
    if (read != 1) {
        return read;
    }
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
    if (first != 1) {
        return first;
    }
    const char* const kNumberItems[] = {"width", "height", "step"};
    int* const numbers[] = {&scene->width, &scene->height, &scene->step};
    for (int index = 0; index < 3; ++index) {
        int read = ReadWholeNumber(file, kNumberItems[index], numbers[index], why);
        if (read != 1) {
            return read == kNumberOutOfRange ? kSceneRefused : 1 + index;
        }
    }
    int last = ReadFileName(file, &scene->textureFile, why);
    return last == kSceneRefused ? kSceneRefused : 4 + (last == 1 ? 1 : 0);
}

bool ParsePoint(const char* value, float (&point)[3], bool* given) {
    float numbers[3];
    if (!ParseSettingNumbers(value, 3, numbers)) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        point[axis] = numbers[axis];
    }
    *given = true;
    return true;
}

bool ParseStartPosition(const char* value, SceneSettings* settings) {
    return ParsePoint(value, settings->startPosition, &settings->startPositionGiven);
}

bool ParseStartTarget(const char* value, SceneSettings* settings) {
    return ParsePoint(value, settings->startTarget, &settings->startTargetGiven);
}

bool ParseViewDepth(const char* value, SceneSettings* settings) {
    char* end = nullptr;
    long depth = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || depth < 1 || depth > kMaxSceneViewDepth) {
        return false;
    }
    settings->viewDepth = static_cast<int>(depth);
    return true;
}

bool ParseSceneRenderer(const char* value, SceneSettings* settings) {
    if (!ParseRendererName(value, &settings->renderer)) {
        return false;
    }
    settings->rendererGiven = true;
    return true;
}

bool ParseSceneGroundClearance(const char* value, SceneSettings* settings) {
    if (!ParseGroundClearanceValue(value, &settings->groundClearance)) {
        return false;
    }
    settings->groundClearanceGiven = true;
    return true;
}

bool ParseSceneSky(const char* value, SceneSettings* settings) {
    if (!ParseOnOff(value, &settings->sky)) {
        return false;
    }
    settings->skyGiven = true;
    return true;
}

// A number as short as it can be written and still read back to the same float.
std::string FormatNumber(float number) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(number));
        if (std::strtof(text, nullptr) == number) {
            break;
        }
    }
    return text;
}

std::string FormatPoint(bool given, const float (&point)[3]) {
    if (!given) {
        return "";
    }
    return FormatNumber(point[0]) + " " + FormatNumber(point[1]) + " " + FormatNumber(point[2]);
}

std::string FormatStartPosition(const SceneSettings& settings) {
    return FormatPoint(settings.startPositionGiven, settings.startPosition);
}

std::string FormatStartTarget(const SceneSettings& settings) {
    return FormatPoint(settings.startTargetGiven, settings.startTarget);
}

std::string FormatViewDepth(const SceneSettings& settings) {
    return settings.viewDepth > 0 ? std::to_string(settings.viewDepth) : "";
}

std::string FormatSceneRenderer(const SceneSettings& settings) {
    return settings.rendererGiven ? RendererName(settings.renderer) : "";
}

std::string FormatSceneGroundClearance(const SceneSettings& settings) {
    if (!settings.groundClearanceGiven) {
        return "";
    }
    return settings.groundClearance < 0.0f ? "off" : FormatNumber(settings.groundClearance);
}

std::string FormatSceneSky(const SceneSettings& settings) {
    return settings.skyGiven ? (settings.sky ? "on" : "off") : "";
}

// The rows of the start view's two points, whose lines the settings keep.
constexpr int kStartPositionRow = 0;
constexpr int kStartTargetRow = 1;

constexpr SettingKind<SceneSettings> kSceneSettings[] = {
    {"start-position", ParseStartPosition, "three numbers X Y Z", FormatStartPosition},
    {"start-target", ParseStartTarget, "three numbers X Y Z", FormatStartTarget},
    {"view-depth", ParseViewDepth, "a whole number of units from 1 to 10000000", FormatViewDepth},
    {"renderer", ParseSceneRenderer, "designed or lod", FormatSceneRenderer},
    {"ground-clearance", ParseSceneGroundClearance, "off or a number of units from 0 to 1000000",
     FormatSceneGroundClearance},
    {"sky", ParseSceneSky, "on or off", FormatSceneSky},
};

static_assert(std::string_view(kSceneSettings[kStartPositionRow].name) == "start-position" &&
                  std::string_view(kSceneSettings[kStartTargetRow].name) == "start-target",
              "the start view's rows");

} // namespace

bool SceneSettings::AnyGiven() const {
    return startPositionGiven || startTargetGiven || viewDepth > 0 || rendererGiven ||
           groundClearanceGiven || skyGiven;
}

int ReadSceneFile(std::FILE* file, const char* fileName, SceneDescription* scene,
                  std::string* why) {
    int read = ReadItems(file, scene, why);
    if (read == 5) {
        int line = CurrentLineNumber(file);
        int lines[std::size(kSceneSettings)] = {};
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
        if (!value.empty()) {
            text += std::string(kind.name) + " " + value + "\n";
        }
    }
    return text;
}
