#include "app/configuration.h"

#include "app/app_context.h"
#include "app/settings.h"
#include "media/escaped_text.h"
#include "media/input_file.h"
#include "platform/message_box.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

const char* const kCantReadOptionsMessage = "Can't Read Options File, reverting to defaults.";

namespace {

// A file name holds at most this many characters.
constexpr int kMaxFileName = 254;

// The result of a read that refuses the file: a name that does not fit, a number out of range.
constexpr int kRefused = -2;

// Reads one file name; a name longer than kMaxFileName characters refuses the file.
int ReadFileName(std::FILE* file, std::string* name, std::string* why) {
    char buffer[kMaxFileName + 1];
    int read = std::fscanf(file, "%254s", buffer);
    if (read != 1) {
        return read;
    }
    int next = std::fgetc(file);
    if (next != EOF && !std::isspace(next)) {
        Refuse(why, "names a file longer than " + std::to_string(kMaxFileName) + " characters");
        return kRefused;
    }
    *name = buffer;
    return 1;
}

// Reads one number as formatted input does (white space, an optional sign, decimal digits),
// but refuses a number that an int cannot hold instead of letting it wrap. Returns 1, 0 when
// the item is not a number, EOF at the end of the file, or kRefused.
int ReadNumber(std::FILE* file, const char* item, int* value, std::string* why) {
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    if (c == EOF) {
        return EOF;
    }
    std::string number;
    if (c == '+' || c == '-') {
        number += static_cast<char>(c);
        c = std::fgetc(file);
    }
    for (; c != EOF && std::isdigit(c); c = std::fgetc(file)) {
        number += static_cast<char>(c);
    }
    std::ungetc(c, file);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number.back()))) {
        return 0;
    }
    errno = 0;
    long long parsed = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        Refuse(why, std::string("its ") + item + " " + EscapedText(number, 40) +
                        " is out of range (" + std::to_string(INT_MIN) + " to " +
                        std::to_string(INT_MAX) + ")");
        return kRefused;
    }
    *value = static_cast<int>(parsed);
    return 1;
}

// Reads the five items in order into `scene`, each replacing its default, and stops at the
// first that does not convert. Returns how many were read, EOF when the file ends before the
// first, or kRefused with `why`. The first item is a run of any characters, so it cannot fail
// to convert: the file is unreadable only when a name does not fit or a number is too large.
int ReadSceneItems(std::FILE* file, SceneDescription* scene, std::string* why) {
    int first = ReadFileName(file, &scene->heightmapFile, why);
    if (first != 1) {
        return first;
    }
    const char* const kNumberItems[] = {"width", "height", "step"};
    int* const numbers[] = {&scene->width, &scene->height, &scene->step};
    for (int index = 0; index < 3; ++index) {
        int read = ReadNumber(file, kNumberItems[index], numbers[index], why);
        if (read != 1) {
            return read == kRefused ? kRefused : 1 + index;
        }
    }
    int last = ReadFileName(file, &scene->textureFile, why);
    return last == kRefused ? kRefused : 4 + (last == 1 ? 1 : 0);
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

// The far plane must lie beyond the near plane at 1; the value is used all the same.
void WarnOfAShallowView(int viewDepth) {
    if (viewDepth < 2) {
        ReportFileProblem("options file", "options.txt",
                          "a view depth of " + std::to_string(viewDepth) +
                              " does not put the far plane beyond the near plane at 1: the "
                              "picture comes out black or distorted (2 or more is needed)");
    }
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
    SkipByteOrderMark(file.get());
    int fullScreenSwitch = 0;
    int read =
        std::fscanf(file.get(), "%d %d %d %d %d", &appContext.windowWidth, &appContext.windowHeight,
                    &appContext.viewDepth, &appContext.colourBits, &fullScreenSwitch);
    if (read == 0) {
        ReportFileProblem("options file", "options.txt",
                          "does not start with a number; the defaults are used");
        PlatformShowErrorBox(kCantReadOptionsMessage);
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
        return SceneDescription{};
    }
    std::string why;
    InputFile file = OpenInputFile(path, &why);
    if (file == nullptr) {
        ReportFileProblem("scene file", path, why + "; the default scene is shown");
        PlatformShowErrorBox(kCantReadOptionsMessage);
        return SceneDescription{};
    }
    SkipByteOrderMark(file.get());
    SceneDescription scene;
    if (ReadSceneItems(file.get(), &scene, &why) == kRefused) {
        ReportFileProblem("scene file", path, why + "; the default scene is shown");
        PlatformShowErrorBox(kCantReadOptionsMessage);
        return SceneDescription{};
    }
    return scene;
}
