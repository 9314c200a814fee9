#include "app/settings.h"

#include "app/setting_lines.h"

#include <cstring>

namespace {

bool ParseRenderer(const char* word, Settings* settings) {
    return ParseRendererName(word, &settings->renderer);
}

bool ParsePixelError(const char* word, Settings* settings) {
    float value = 0.0f;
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

const SettingKind<Settings> kSettingKinds[] = {
    {"renderer", ParseRenderer, "designed or lod"},
    {"pixel-error", ParsePixelError, "a number of pixels, 0 or more"},
    {"speed", ParseSpeed, "a number of units a second from 0.001 to 1000000"},
};

} // namespace

unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings, std::FILE* warnings) {
    return ReadSettingLines(file, firstLine, "options.txt", kSettingKinds, settings, warnings);
}

bool SettingGiven(unsigned given, const char* name) {
    for (std::size_t index = 0; index < sizeof kSettingKinds / sizeof kSettingKinds[0]; ++index) {
        if (std::strcmp(kSettingKinds[index].name, name) == 0) {
            return (given & (1u << index)) != 0;
        }
    }
    return false;
}

bool ParseRendererName(const char* word, TerrainRenderer* renderer) {
    if (std::strcmp(word, "designed") == 0) {
        *renderer = TerrainRenderer::Designed;
        return true;
    }
    if (std::strcmp(word, "lod") == 0) {
        *renderer = TerrainRenderer::Lod;
        return true;
    }
    return false;
}

const char* RendererName(TerrainRenderer renderer) {
    return renderer == TerrainRenderer::Lod ? "lod" : "designed";
}
