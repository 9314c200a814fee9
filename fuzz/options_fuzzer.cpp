// Fuzzes the options reader: any bytes in options.txt in the working directory.

#include "app/app_context.h"
#include "app/configuration.h"
#include "fuzz/diagnostics_checks.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/scripted/platform_script.h"

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kOptionsFile = "options.txt";

// The formatted-input rule for the first item: after white space, a number is an optional
// sign and at least one decimal digit. Input that ends in white space holds no item at all.
bool StartsWithNumberOrEnds(const std::uint8_t* data, std::size_t size) {
    // A UTF-8 byte-order mark before the first item is passed over.
    bool byteOrderMark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    std::size_t at = byteOrderMark ? 3 : 0;
    while (at < size && std::isspace(data[at])) {
        ++at;
    }
    if (at == size) {
        return true;
    }
    if (data[at] == '+' || data[at] == '-') {
        ++at;
    }
    return at < size && std::isdigit(data[at]);
}

// Every setting as options.txt would write it is the default's (the setting table's).
bool HoldsDefaultSettings(const Settings& settings) {
    const Settings defaults;
    for (const SettingKind<Settings>& kind : kOptionsSettings) {
        if (kind.format(settings) != kind.format(defaults)) {
            return false;
        }
    }
    return true;
}

bool HoldsDefaults() {
    return appContext.windowWidth == 640 && appContext.windowHeight == 480 &&
           appContext.viewDepth == 200 && appContext.colourBits == 24 && !appContext.fullScreen &&
           HoldsDefaultSettings(appContext.settings) && !appContext.settingsGiven;
}

// Whatever the settings lines hold, each setting stays within its row's range: the value it
// holds, written as the file would write it, is one its parser takes (the folder's none, the
// default, is written as nothing).
bool SettingsInRange(const Settings& settings) {
    Settings read = settings;
    for (const SettingKind<Settings>& kind : kOptionsSettings) {
        std::string value = kind.format(settings);
        if (!value.empty() && !kind.parse(value.c_str(), &read)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader takes options.txt from the working directory.
    const std::string& folder = InputFile(kOptionsFile).folder;
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "cannot work in %s\n", folder.c_str());
        std::abort();
    }
    CheckDiagnosticsLines();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteInput(kOptionsFile, data, size);
    ResetPlatformScript();
    SetDefaults();
    ReadOptionsFile();
    const std::vector<std::string>& boxes = Script().errorBoxes;
    Require(boxes.size() <= 1, "at most one message");
    bool refused = !StartsWithNumberOrEnds(data, size);
    Require(refused == !boxes.empty(), "a message exactly when the first item is not a number");
    Require(boxes.empty() || BoxSays(boxes[0], kCantReadOptionsMessage),
            "the unreadable-file message");
    Require(!refused || HoldsDefaults(), "a refused file leaves every default");
    Require(appContext.showFrameRate && !appContext.lighting && appContext.texturing,
            "the render flags keep their defaults");
    Require(SettingsInRange(appContext.settings), "the settings stay in their ranges");
    return 0;
}
