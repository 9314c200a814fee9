/*
 * Turns the value texts of options.txt into the fields of Settings. ReadSettings hands the table
 * kSettingKinds to the shared line reader, which calls the parser of the matching row;
 * SettingGiven looks up the resulting bits through the same table. The parsers write their target
 * only once the value has passed, so a refused value leaves the old one in place.
 */
#include "app/settings.h"

#include "app/setting_lines.h"

#include <cstring>

namespace {

constexpr float kMaxGroundClearance = 1000000.0f;

// Indexed by TerrainRenderer.
constexpr const char* kRendererNames[kRendererNameCount] = {"designed", "lod"};

bool ParseRenderer(const char* word, Settings* settings) {
    return ParseRendererName(word, &settings->renderer);
}

bool ParsePixelError(const char* word, Settings* settings) {
    float value = 0.0f;
    // Zero is accepted, and the only upper limit is that the number be finite.
    if (!ParseSettingNumber(word, &value) || value < 0.0f) {
        return false;
    }
    settings->pixelError = value;
    return true;
}

bool ParseSpeed(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseSettingNumber(word, &value) || value < kMinSpeed || value > kMaxSpeed) {
        return false;
    }
    settings->speed = value;
    return true;
}

bool ParseGroundClearance(const char* word, Settings* settings) {
    return ParseGroundClearanceValue(word, &settings->groundClearance);
}

bool ParseSky(const char* word, Settings* settings) {
    return ParseOnOff(word, &settings->sky);
}

bool ParseInvertMouse(const char* word, Settings* settings) {
    return ParseOnOff(word, &settings->invertMouse);
}

// The value is the whole rest of the line, so a folder's name may contain spaces. A line without a
// value is refused and keeps the folder set before.
bool ParseScreenshotFolder(const char* word, Settings* settings) {
    if (word[0] == '\0') {
        return false;
    }
    settings->screenshotFolder = word;
    return true;
}

bool ParseMouseSensitivity(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseSettingNumber(word, &value) || value < 0.01f || value > 100.0f) {
        return false;
    }
    settings->mouseSensitivity = value;
    return true;
}

bool ParseFieldOfView(const char* word, Settings* settings) {
    float value = 0.0f;
    // Both limits are accepted themselves; they stay clear of 0 and 180 degrees, where a
    // perspective breaks down.
    if (!ParseSettingNumber(word, &value) || value < 1.0f || value > 179.0f) {
        return false;
    }
    settings->fieldOfView = value;
    return true;
}

// A row's position is its bit in the result: speed is row 2, so giving it sets 1u << 2, which is
// 4. ReadSettingLines allows at most 32 rows. The expected texts repeat the limits in the parsers,
// so the two have to change together.
const SettingKind<Settings> kSettingKinds[] = {
    {"renderer", ParseRenderer, "designed or lod"},
    {"pixel-error", ParsePixelError, "a number of pixels, 0 or more"},
    {"speed", ParseSpeed, "a number of units a second from 0.001 to 1000000"},
    {"ground-clearance", ParseGroundClearance, "off or a number of units from 0 to 1000000"},
    {"sky", ParseSky, "on or off"},
    {"screenshot-folder", ParseScreenshotFolder, "a folder"},
    {"mouse-sensitivity", ParseMouseSensitivity, "a number from 0.01 to 100"},
    {"invert-mouse", ParseInvertMouse, "on or off"},
    {"field-of-view", ParseFieldOfView, "a number of degrees from 1 to 179"},
};

} // namespace

unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings) {
    return ReadSettingLines(file, firstLine, "options.txt", kSettingKinds, settings);
}

// A name that is not in the table gives false, just like a setting that was not given.
bool SettingGiven(unsigned given, const char* name) {
    for (std::size_t index = 0; index < sizeof kSettingKinds / sizeof kSettingKinds[0]; ++index) {
        if (std::strcmp(kSettingKinds[index].name, name) == 0) {
            return (given & (1u << index)) != 0;
        }
    }
    return false;
}

bool ParseRendererName(const char* word, TerrainRenderer* renderer) {
    for (int index = 0; index < kRendererNameCount; ++index) {
        if (std::strcmp(word, kRendererNames[index]) == 0) {
            *renderer = static_cast<TerrainRenderer>(index);
            return true;
        }
    }
    return false;
}

// The value is used as an index without a check, so it must be one of the enumerators.
const char* RendererName(TerrainRenderer renderer) {
    return kRendererNames[static_cast<int>(renderer)];
}

// Only the word "off" switches the clearance off: "-1" is refused, although kGroundClearanceOff is
// -1, and 0 is a real clearance.
bool ParseGroundClearanceValue(const char* word, float* clearance) {
    float value = 0.0f;
    if (std::strcmp(word, "off") == 0) {
        *clearance = kGroundClearanceOff;
        return true;
    }
    if (!ParseSettingNumber(word, &value) || value < 0.0f || value > kMaxGroundClearance) {
        return false;
    }
    *clearance = value;
    return true;
}

bool ParseOnOff(const char* word, bool* on) {
    // Past this test the second letter tells the words apart: n in "on", f in "off". Capitals do
    // not match.
    if (std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0) {
        *on = word[1] == 'n';
        return true;
    }
    return false;
}
