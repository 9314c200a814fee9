#include "app/configuration.h"

#include "app/app_context.h"
#include "app/error_box.h"
#include "app/own_files.h"
#include "app/remote_scene.h"
#include "app/scene_address.h"
#include "app/setting_lines.h"
#include "app/settings.h"
#include "media/diagnostics.h"
#include "media/input_file.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

const char* const kCantReadOptionsMessage = "Can't Read Options File, reverting to defaults.";

namespace {

// The problem on standard error, and the box with its designed text over the same words.
void ReportInABox(const char* box, const char* what, const char* path, const std::string& cause) {
    ReportFileProblem(what, path, cause);
    ShowErrorBox(box, FileProblemText(what, path, cause));
}

// The scene shown when none is named or the named one cannot be used: the default landscape,
// whose files the viewer's own scene folder gives where the working folder lacks them.
SceneDescription DefaultScene() {
    SceneDescription scene;
    scene.heightmapFile = OwnFile(scene.heightmapFile);
    scene.textureFile = OwnFile(scene.textureFile);
    return scene;
}

// A scene that cannot be used: named on standard error and in the box, which says which scene
// file and why under its designed text.
SceneDescription RefuseScene(const char* path, const std::string& cause) {
    ReportInABox(kCantReadOptionsMessage, "scene file", path,
                 cause + "; the default scene is shown");
    return DefaultScene();
}

// The settings start where the numbers stop: after the fifth, or at the first item that is not
// a number. Counts the lines up to there so that warnings name the line as the file has it.
void ReadSettingsAfterNumbers(std::FILE* file) {
    int line = CurrentLineNumber(file);
    appContext.optionsGiven = ReadSettings(file, line, &appContext.settings);
    appContext.settingsGiven = appContext.settingsGiven || appContext.optionsGiven != 0;
}

// The far plane must lie beyond the near plane at 1; the value is used all the same.
void WarnOfAShallowView(int viewDepth) {
    // A depth of 2 passes without a warning; 1, 0 and negative depths are reported.
    if (viewDepth < 2) {
        ReportFileProblem("options file", "options.txt",
                          "a view depth of " + std::to_string(viewDepth) +
                              " does not put the far plane beyond the near plane at 1: the "
                              "picture comes out black or distorted (2 or more is needed)");
    }
}

// One of the leading numbers of options.txt: its name in warnings, where it goes, and whether it
// is a size of the window, which must be 1 or more.
struct OptionsNumber {
    const char* item;
    int* value;
    bool windowSize;
};

// A number that an int cannot hold, or a window size below 1, would give a window of a size
// nobody asked for; it is named, and the value keeps what it held.
void WarnOfAnUnusableNumber(const OptionsNumber& number, const std::string& cause) {
    ReportFileProblem("options file", "options.txt",
                      cause + "; the default " + std::to_string(*number.value) + " is kept");
}

// Reads the numbers in order, as formatted input does, each replacing what it held, and stops at
// the first item that is not a number. Returns how many were read, unusable ones included, or
// EOF when the file ends before the first.
template <int count>
int ReadOptionsNumbers(std::FILE* file, const OptionsNumber (&numbers)[count]) {
    for (int index = 0; index < count; ++index) {
        const OptionsNumber& number = numbers[index];
        int value = 0;
        std::string why;
        int read = ReadWholeNumber(file, number.item, &value, &why);
        if (read == kNumberOutOfRange) {
            WarnOfAnUnusableNumber(number, why);
        } else if (read != 1) {
            return index == 0 ? read : index;
        } else if (number.windowSize && value < 1) {
            WarnOfAnUnusableNumber(number, std::string("its ") + number.item + " " +
                                               std::to_string(value) +
                                               " is not a size (1 pixel or more)");
        } else {
            *number.value = value;
        }
    }
    return count;
}

// A setting that both files may give: the scene's value, unless options.txt gave its own.
template <typename Value>
void TakeUnlessInTheOptions(const std::optional<Value>& scene, const SettingRow& row,
                            Value* setting) {
    if (scene && !SettingGiven(appContext.optionsGiven, row)) {
        *setting = *scene;
    }
}

} // namespace

// The camera flies and turns by its own values, which the speed keys change during the run.
void GiveTheCameraItsSettings() {
    // These are copies, so this must run again whenever the settings are replaced or read anew;
    // otherwise the camera goes on with the old values.
    appContext.camera.speed = appContext.settings.speed;
    appContext.camera.mouseSensitivity = appContext.settings.mouseSensitivity;
    appContext.camera.invertMouse = appContext.settings.invertMouse;
}

void SetDefaults() {
    appContext.fullScreen = false;
    appContext.windowWidth = 640;
    appContext.windowHeight = 480;
    appContext.colourBits = 24;
    appContext.viewDepth = 200;
    appContext.lighting = false;
    appContext.showFrameRate = true;
    appContext.texturing = true;
    appContext.settings = Settings{};
    GiveTheCameraItsSettings();
    appContext.settingsGiven = false;
    appContext.runTimeView = RunTimeView{};
    appContext.renderingContext = nullptr;
    appContext.window = nullptr;
    appContext.startView = DesignedStartView();
    appContext.optionsGiven = 0;
}

void ReadOptionsFile() {
    std::string why;
    InputFile file = OpenInputFile("options.txt", &why);
    if (file == nullptr) {
        ReportInABox("Can't Open Options file, reverting to defaults.", "options file",
                     "options.txt", why + "; the defaults are used");
        return;
    }
    SkipByteOrderMark(file.get());
    int fullScreenSwitch = 0;
    const OptionsNumber numbers[] = {
        {"window width", &appContext.windowWidth, true},
        {"window height", &appContext.windowHeight, true},
        {"view depth", &appContext.viewDepth, false},
        {"colour bits", &appContext.colourBits, false},
        {"full-screen switch", &fullScreenSwitch, false},
    };
    int read = ReadOptionsNumbers(file.get(), numbers);
    if (read == 0) {
        ReportInABox(kCantReadOptionsMessage, "options file", "options.txt",
                     "does not start with a number; the defaults are used");
    } else {
        appContext.fullScreen = fullScreenSwitch == 1;
    }
    if (read > 0) {
        ReadSettingsAfterNumbers(file.get());
    }
    WarnOfAShallowView(appContext.viewDepth);
}

SceneDescription DecideScene(const char* path) {
    if (path == nullptr) {
        return DefaultScene();
    }
    // Each system refuses a long path in its own words, and Windows would not even start with
    // one beyond its command line's limit; one limit gives one account on both.
    std::size_t length = std::strlen(path);
    if (length > kMaxScenePath) {
        return RefuseScene(path, "is a path of " + std::to_string(length) +
                                     " characters, more than the " + std::to_string(kMaxScenePath) +
                                     " a path may have");
    }
    std::string why;
    if (IsWebAddress(path)) {
        SceneDescription scene;
        if (!ReadRemoteScene(path, &scene, &why)) {
            return RefuseScene(ShownScenePath(path).c_str(), why);
        }
        return scene;
    }
    InputFile file = OpenInputFile(path, &why);
    if (file == nullptr) {
        return RefuseScene(path, why);
    }
    SkipByteOrderMark(file.get());
    SceneDescription scene;
    if (ReadSceneFile(file.get(), path, &scene, &why) == kSceneRefused) {
        return RefuseScene(path, why);
    }
    scene.heightmapFile = SceneNamedFile(path, scene.heightmapFile);
    scene.textureFile = SceneNamedFile(path, scene.textureFile);
    return scene;
}

namespace {

// The scene's real-world frame into the settings. Points that make no grid give no geography,
// with a warning: a scene edited by hand, since the importer writes a whole grid.
void ApplySceneFrame(const SceneSettings& settings) {
    RealWorldFrame& frame = appContext.settings.frame;
    frame = RealWorldFrame{};
    if (settings.frameGroundX && settings.frameGroundZ) {
        frame.groundX = *settings.frameGroundX;
        frame.groundZ = *settings.frameGroundZ;
    }
    if (settings.frameHeightScale) {
        frame.heightScale = *settings.frameHeightScale;
        frame.heightOffset = settings.frameHeightOffset.value_or(0.0f);
    }
    if (!settings.framePoints.empty() && !frame.grid.Build(settings.framePoints)) {
        ReportFileProblem("scene file",
                          ShownScenePath(sceneFilePath != nullptr ? sceneFilePath : "").c_str(),
                          "has frame-point lines that make no whole grid of at least 2 x 2 "
                          "points; no latitude and longitude are shown");
    }
    TakeUnlessInTheOptions(settings.scaleBar, kScaleBarSetting, &appContext.settings.scaleBar);
}

} // namespace

bool ApplySceneSettings(const SceneSettings& settings) {
    ApplySceneFrame(settings);
    Settings& own = appContext.settings;
    TakeUnlessInTheOptions(settings.renderer, kRendererSetting, &own.renderer);
    TakeUnlessInTheOptions(settings.groundClearance, kGroundClearanceSetting, &own.groundClearance);
    TakeUnlessInTheOptions(settings.sky, kSkySetting, &own.sky);
    TakeUnlessInTheOptions(settings.speed, kSpeedSetting, &own.speed);
    TakeUnlessInTheOptions(settings.speedFollowsHeight, kSpeedFollowsHeightSetting,
                           &own.speedFollowsHeight);
    TakeUnlessInTheOptions(settings.grid, kGridSetting, &own.grid);
    TakeUnlessInTheOptions(settings.memoryBudget, kMemoryBudgetSetting, &own.memoryBudget);
    TakeUnlessInTheOptions(settings.nodata, kNodataSetting, &own.nodataLook);
    appContext.settingsGiven = appContext.settingsGiven || settings.AnyGiven();
    StartView& start = appContext.startView;
    if (const std::optional<SettingPoint>& at = settings.startPosition) {
        start.eye = Vector3((*at)[0], (*at)[1], (*at)[2]);
    }
    if (const std::optional<SettingPoint>& at = settings.startTarget) {
        start.lookAt = Vector3((*at)[0], (*at)[1], (*at)[2]);
    }
    if (!settings.viewDepth || *settings.viewDepth <= appContext.viewDepth) {
        return false;
    }
    appContext.viewDepth = *settings.viewDepth;
    return true;
}
