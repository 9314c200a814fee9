#include "app/settings.h"

#include "media/escaped_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kMaxGroundClearance = 1000000.0f;

// Longer lines are not settings; their excess is read and dropped.
constexpr int kMaxLine = 256;

// One line's words: the setting's name, its value and whether more followed.
struct SettingLine {
    char name[kMaxLine + 1] = {};
    char value[kMaxLine + 1] = {};
    bool extraWords = false;
    bool tooLong = false;
};

// Reads one line without its end; false at the end of the file with nothing read.
bool ReadLine(std::FILE* file, char (&text)[kMaxLine + 1], bool* tooLong) {
    int length = 0;
    int c = std::fgetc(file);
    if (c == EOF) {
        return false;
    }
    *tooLong = false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (length == kMaxLine) {
            *tooLong = true;
            continue;
        }
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    return true;
}

// Copies the next word of `text` from `*at` into `word` and moves `*at` past it; false when
// only white space is left.
bool NextWord(const char* text, int* at, char* word) {
    while (text[*at] != '\0' && std::isspace(static_cast<unsigned char>(text[*at]))) {
        ++*at;
    }
    int length = 0;
    while (text[*at] != '\0' && !std::isspace(static_cast<unsigned char>(text[*at]))) {
        word[length++] = text[(*at)++];
    }
    word[length] = '\0';
    return length > 0;
}

SettingLine SplitLine(const char* text, bool tooLong) {
    SettingLine line;
    line.tooLong = tooLong;
    int at = 0;
    char extra[kMaxLine + 1];
    if (NextWord(text, &at, line.name) && NextWord(text, &at, line.value)) {
        line.extraWords = NextWord(text, &at, extra);
    }
    return line;
}

// A whole word that is a finite number; false for anything else.
bool ParseNumber(const char* word, float* number) {
    if (word[0] == '\0') {
        return false;
    }
    char* end = nullptr;
    float value = std::strtof(word, &end);
    if (*end != '\0' || !std::isfinite(value)) {
        return false;
    }
    *number = value;
    return true;
}

bool ParseRenderer(const char* word, Settings* settings) {
    if (std::strcmp(word, "designed") == 0) {
        settings->renderer = TerrainRenderer::Designed;
        return true;
    }
    if (std::strcmp(word, "lod") == 0) {
        settings->renderer = TerrainRenderer::Lod;
        return true;
    }
    return false;
}

bool ParsePixelError(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseNumber(word, &value) || value < 0.0f) {
        return false;
    }
    settings->pixelError = value;
    return true;
}

bool ParseSpeed(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseNumber(word, &value) || value < kMinSpeed || value > kMaxSpeed) {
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

bool ParseScreenshotFolder(const char* word, Settings* settings) {
    if (word[0] == '\0') {
        return false;
    }
    settings->screenshotFolder = word;
    return true;
}

bool ParseMouseSensitivity(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseNumber(word, &value) || value < 0.01f || value > 100.0f) {
        return false;
    }
    settings->mouseSensitivity = value;
    return true;
}

bool ParseFieldOfView(const char* word, Settings* settings) {
    float value = 0.0f;
    if (!ParseNumber(word, &value) || value < 1.0f || value > 179.0f) {
        return false;
    }
    settings->fieldOfView = value;
    return true;
}

struct SettingKind {
    const char* name;
    bool (*parse)(const char* word, Settings* settings);
    // What a good value looks like, for the warning.
    const char* expected;
};

const SettingKind kSettingKinds[] = {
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

const SettingKind* FindKind(const char* name) {
    for (const SettingKind& kind : kSettingKinds) {
        if (std::strcmp(kind.name, name) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

// True when the line gave a setting.
bool ApplyLine(const SettingLine& line, int number, Settings* settings, std::FILE* warnings) {
    if (line.name[0] == '\0' && !line.tooLong) {
        return false;
    }
    const SettingKind* kind = line.tooLong ? nullptr : FindKind(line.name);
    if (kind == nullptr) {
        std::fprintf(warnings, "options.txt line %d: unknown setting \"%s\", ignored\n", number,
                     EscapedText(line.name, 40).c_str());
        return false;
    }
    if (line.extraWords || !kind->parse(line.value, settings)) {
        std::fprintf(warnings,
                     "options.txt line %d: bad value for %s (%s expected), the setting is kept\n",
                     number, kind->name, kind->expected);
        return false;
    }
    return true;
}

} // namespace

bool ParseGroundClearanceValue(const char* word, float* clearance) {
    float value = 0.0f;
    if (std::strcmp(word, "off") == 0) {
        *clearance = kGroundClearanceOff;
        return true;
    }
    if (!ParseNumber(word, &value) || value < 0.0f || value > kMaxGroundClearance) {
        return false;
    }
    *clearance = value;
    return true;
}

bool ParseOnOff(const char* word, bool* on) {
    if (std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0) {
        *on = word[1] == 'n';
        return true;
    }
    return false;
}

int ReadSettings(std::FILE* file, int firstLine, Settings* settings, std::FILE* warnings) {
    char text[kMaxLine + 1];
    bool tooLong = false;
    int given = 0;
    for (int number = firstLine; ReadLine(file, text, &tooLong); ++number) {
        given += ApplyLine(SplitLine(text, tooLong), number, settings, warnings) ? 1 : 0;
    }
    return given;
}

const char* RendererName(TerrainRenderer renderer) {
    return renderer == TerrainRenderer::Lod ? "lod" : "designed";
}
