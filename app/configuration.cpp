#include "app/configuration.h"

#include "app/app_context.h"
#include "app/settings.h"
#include "media/input_file.h"
#include "platform/message_box.h"

#include <cctype>
#include <cstdio>

const char* const kCantReadOptionsMessage = "Can't Read Options File, reverting to defaults.";

namespace {

// A file name holds at most this many characters.
constexpr int kMaxFileName = 254;

// The result of a read whose file name did not fit.
constexpr int kNameTooLong = -2;

// Reads one file name; a name longer than kMaxFileName characters makes the read fail.
int ReadFileName(std::FILE* file, std::string* name) {
    char buffer[kMaxFileName + 1];
    int read = std::fscanf(file, "%254s", buffer);
    if (read != 1) {
        return read;
    }
    int next = std::fgetc(file);
    if (next != EOF && !std::isspace(next)) {
        return kNameTooLong;
    }
    *name = buffer;
    return 1;
}

// Reads the five items in order into `scene`, each replacing its default, and stops at the
// first that does not convert. Returns how many were read, EOF when the file ends before the
// first, or kNameTooLong. The first item is a run of any characters, so it cannot fail to
// convert: the file is unreadable only when a name does not fit.
int ReadSceneItems(std::FILE* file, SceneDescription* scene) {
    int first = ReadFileName(file, &scene->heightmapFile);
    if (first != 1) {
        return first;
    }
    int numbers = std::fscanf(file, "%d %d %d", &scene->width, &scene->height, &scene->step);
    if (numbers != 3) {
        return 1 + (numbers == EOF ? 0 : numbers);
    }
    int last = ReadFileName(file, &scene->textureFile);
    return last == kNameTooLong ? kNameTooLong : 4 + (last == 1 ? 1 : 0);
}

// The settings start where the numbers stop: after the fifth, or at the first item that is not
// a number. Counts the lines up to there so that warnings name the line as the file has it.
void ReadSettingsAfterNumbers(std::FILE* file) {
    long stop = std::ftell(file);
    if (stop < 0) {
        return;
    }
    std::rewind(file);
    int line = 1;
    for (long at = 0; at < stop; ++at) {
        if (std::fgetc(file) == '\n') {
            ++line;
        }
    }
    Settings settings = CurrentSettings();
    int given = ReadSettings(file, line, &settings, stderr);
    UseSettings(settings);
    appContext.settingsGiven = appContext.settingsGiven || given > 0;
}

} // namespace

Settings CurrentSettings() {
    Settings settings;
    settings.renderer = appContext.renderer;
    settings.pixelError = appContext.pixelError;
    settings.speed = appContext.camera.speed;
    settings.groundClearance = appContext.groundClearance;
    settings.sky = appContext.sky;
    settings.screenshotFolder = appContext.screenshotFolder;
    settings.mouseSensitivity = appContext.camera.mouseSensitivity;
    settings.invertMouse = appContext.camera.invertMouse;
    settings.fieldOfView = appContext.fieldOfView;
    return settings;
}

void UseSettings(const Settings& settings) {
    appContext.renderer = settings.renderer;
    appContext.pixelError = settings.pixelError;
    appContext.camera.speed = settings.speed;
    appContext.groundClearance = settings.groundClearance;
    appContext.sky = settings.sky;
    appContext.screenshotFolder = settings.screenshotFolder;
    appContext.camera.mouseSensitivity = settings.mouseSensitivity;
    appContext.camera.invertMouse = settings.invertMouse;
    appContext.fieldOfView = settings.fieldOfView;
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
    UseSettings(Settings{});
    appContext.settingsGiven = false;
    appContext.runTimeView = RunTimeView{};
    appContext.renderingContext = nullptr;
    appContext.window = nullptr;
}

void ReadOptionsFile() {
    std::string why;
    InputFile file = OpenInputFile("options.txt", &why);
    if (file == nullptr) {
        ReportFileProblem("options file", "options.txt", why + "; the defaults are used");
        PlatformShowErrorBox("Can't Open Options file, reverting to defaults.");
        return;
    }
    int fullScreenSwitch = 0;
    int read =
        std::fscanf(file.get(), "%d %d %d %d %d", &appContext.windowWidth, &appContext.windowHeight,
                    &appContext.viewDepth, &appContext.colourBits, &fullScreenSwitch);
    if (read == 0) {
        PlatformShowErrorBox(kCantReadOptionsMessage);
    } else {
        appContext.fullScreen = fullScreenSwitch == 1;
    }
    if (read > 0) {
        ReadSettingsAfterNumbers(file.get());
    }
}

SceneDescription DecideScene(const char* path) {
    if (path == nullptr) {
        return SceneDescription{};
    }
    std::string why;
    InputFile file = OpenInputFile(path, &why);
    if (file == nullptr) {
        ReportFileProblem("scene file", path, why + "; the default scene is shown");
        PlatformShowErrorBox(kCantReadOptionsMessage);
        return SceneDescription{};
    }
    SceneDescription scene;
    int read = ReadSceneItems(file.get(), &scene);
    if (read == kNameTooLong) {
        ReportFileProblem("scene file", path,
                          "names a file longer than " + std::to_string(kMaxFileName) +
                              " characters; the default scene is shown");
        PlatformShowErrorBox(kCantReadOptionsMessage);
        return SceneDescription{};
    }
    return scene;
}
