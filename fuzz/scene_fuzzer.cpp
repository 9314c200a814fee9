// Fuzzes the scene description reader: any bytes in the file named on the command line.

#include "app/configuration.h"
#include "fuzz/diagnostics_checks.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/scripted/platform_script.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file name as the loaders get it: at most 254 characters, none of them white space. (A
// name that starts with a NUL byte comes out empty, which no file matches.)
bool IsUsableName(const std::string& name) {
    if (name.size() > 254) {
        return false;
    }
    for (char character : name) {
        if (std::isspace(static_cast<unsigned char>(character))) {
            return false;
        }
    }
    return true;
}

bool IsDefaultScene(const SceneDescription& scene) {
    SceneDescription defaults;
    return scene.heightmapFile == defaults.heightmapFile && scene.width == defaults.width &&
           scene.height == defaults.height && scene.step == defaults.step &&
           scene.textureFile == defaults.textureFile;
}

// What the scene's settings promise: each is not given, or within its row's range (finite
// points, a view depth and a ground clearance in range, frame points on the Earth): the value it
// holds, written as the file would write it (a line for each frame point), is one its parser
// takes.
bool SettingsInRange(const SceneSettings& settings) {
    SceneSettings read = settings;
    for (const SettingKind<SceneSettings>& kind : kSceneSettings) {
        std::istringstream lines(kind.format(settings));
        for (std::string line; std::getline(lines, line);) {
            if (!kind.parse(line.c_str(), &read)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckDiagnosticsLines();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = WriteInput("fuzz.scene", data, size);
    ResetPlatformScript();
    SceneDescription scene = DecideScene(path);
    const std::vector<std::string>& boxes = Script().errorBoxes;
    Require(boxes.size() <= 1, "at most one message");
    Require(boxes.empty() || BoxSays(boxes[0], kCantReadOptionsMessage),
            "the unreadable-file message");
    Require(boxes.empty() || IsDefaultScene(scene), "a refused file gives the default scene");
    Require(IsUsableName(scene.heightmapFile) && IsUsableName(scene.textureFile),
            "file names of at most 254 characters without white space");
    Require(SettingsInRange(scene.settings), "scene settings within their ranges");
    return 0;
}
