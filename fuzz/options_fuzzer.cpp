// Fuzzes the options reader: any bytes in options.txt in the working directory.

#include "app/app_context.h"
#include "app/configuration.h"
#include "fuzz/diagnostics_checks.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/scripted/platform_script.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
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

bool HoldsDefaults() {
    return appContext.windowWidth == 640 && appContext.windowHeight == 480 &&
           appContext.viewDepth == 200 && appContext.colourBits == 24 && !appContext.fullScreen &&
           appContext.settings.renderer == TerrainRenderer::Designed &&
           appContext.settings.pixelError == 1.0f && appContext.camera.speed == 50.0f &&
           appContext.settings.groundClearance < 0.0f && !appContext.settings.sky &&
           appContext.settings.screenshotFolder.empty() &&
           appContext.camera.mouseSensitivity == 1.0f && !appContext.camera.invertMouse &&
           appContext.settings.fieldOfView == 45.0f && !appContext.settingsGiven;
}

// Whatever the settings lines hold, the settings stay usable.
bool SettingsInRange() {
    bool renderer = appContext.settings.renderer == TerrainRenderer::Designed ||
                    appContext.settings.renderer == TerrainRenderer::Lod;
    bool error =
        std::isfinite(appContext.settings.pixelError) && appContext.settings.pixelError >= 0.0f;
    float speed = appContext.camera.speed;
    float clearance = appContext.settings.groundClearance;
    bool clearanceUsable =
        clearance == kGroundClearanceOff || (clearance >= 0.0f && clearance <= 1e6f);
    float sensitivity = appContext.camera.mouseSensitivity;
    float fieldOfView = appContext.settings.fieldOfView;
    return renderer && error && speed >= kMinSpeed && speed <= kMaxSpeed && clearanceUsable &&
           sensitivity >= 0.01f && sensitivity <= 100.0f && fieldOfView >= 1.0f &&
           fieldOfView <= 179.0f;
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
    Require(boxes.empty() || boxes[0] == kCantReadOptionsMessage, "the unreadable-file message");
    Require(!refused || HoldsDefaults(), "a refused file leaves every default");
    Require(appContext.showFrameRate && !appContext.lighting && appContext.texturing,
            "the render flags keep their defaults");
    Require(SettingsInRange(), "the settings stay in their ranges");
    return 0;
}
