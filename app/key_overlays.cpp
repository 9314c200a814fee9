#include "app/key_overlays.h"

#include "app/position_line.h"
#include "media/bitmap_font.h"
#include "media/overlay.h"
#include "terrain/terrain.h"
#include "view/camera.h"

#include "platform/gl.h"

#include <cstdio>
#include <cstring>

namespace {

// Overlay units: 16 a glyph, as the font is built.
constexpr int kGlyph = 16;
constexpr int kMargin = 10;
constexpr int kLineStep = 20;
constexpr int kTopLine = kOverlayHeight - kMargin - kGlyph;

const char* const kKeysPanelLines[] = {
    "W / S, arrows     forward / back",
    "A / D, arrows     left / right",
    "E / Space         up",
    "Q / C             down",
    "Mouse             look around",
    "PageUp / wheel    faster",
    "PageDown / wheel  slower",
    "Home              back to the start",
    "R / F             taller/flatter",
    "O                 orbit / fly",
    "Escape            free the mouse",
    "F1                these keys",
    "F2                renderer",
    "F3                where am I",
    "F12               screenshot",
};

constexpr int kPanelLines = sizeof kKeysPanelLines / sizeof kKeysPanelLines[0];
constexpr int kPanelLeft = 130;
constexpr int kPanelTop = 480;
constexpr float kPanelOpacity = 0.7f;

} // namespace

void DrawBackdrop(int left, int bottom, int right, int top, float opacity) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BeginOverlay();
    glColor4f(0.0f, 0.0f, 0.0f, opacity);
    glRecti(left, bottom, right, top);
    EndOverlay();
    glPopAttrib();
}

void DrawTextBand(int x, int y, int characters) {
    constexpr int kBandMargin = 4;
    constexpr float kBandOpacity = 0.85f;
    DrawBackdrop(x - kBandMargin, y - kBandMargin, x + characters * kGlyph + kBandMargin,
                 y + kGlyph + kBandMargin, kBandOpacity);
}

void DrawPositionLine(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                      float verticalScale, bool overSky) {
    char line[128];
    FormatPositionLine(MeasureWhereabouts(camera, terrain, verticalScale), line, sizeof line);
    if (overSky) {
        DrawTextBand(kMargin, kTopLine, static_cast<int>(std::strlen(line)));
    }
    font.Print(kMargin, kTopLine, "%s", line);
}

void DrawFrameLines(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                    float verticalScale, const RealWorldFrame& frame, bool overSky) {
    char lines[2][64];
    FormatFrameLines(camera, MeasureWhereabouts(camera, terrain, verticalScale), frame, lines[0],
                     lines[1], sizeof lines[0]);
    int y = kTopLine;
    for (const char* line : lines) {
        if (line[0] == '\0') {
            continue;
        }
        y -= kLineStep;
        if (overSky) {
            DrawTextBand(kMargin, y, static_cast<int>(std::strlen(line)));
        }
        font.Print(kMargin, y, "%s", line);
    }
}

void DrawKeysPanel(const BitmapFont& font) {
    int bottom = kPanelTop - kLineStep * (kPanelLines - 1) - kMargin;
    DrawBackdrop(kPanelLeft - kMargin, bottom, kOverlayWidth - kPanelLeft + kMargin,
                 kPanelTop + kGlyph + kMargin, kPanelOpacity);
    for (int index = 0; index < kPanelLines; ++index) {
        font.Print(kPanelLeft, kPanelTop - kLineStep * index, "%s", kKeysPanelLines[index]);
    }
}

void DrawKeysHint(const BitmapFont& font, RunTimeView* view, std::uint32_t now) {
    if (!view->hintStarted) {
        view->hintStarted = true;
        view->hintStart = now;
    }
    if (now - view->hintStart >= kKeysHintMilliseconds) {
        view->hintArmed = false;
        return;
    }
    const char* hint = "F1: keys";
    font.Print(kOverlayWidth - kMargin - 8 * kGlyph, kTopLine, "%s", hint);
}

void DrawSavedNotice(const BitmapFont& font, RunTimeView* view, std::uint32_t now, bool overSky) {
    if (view->savedName.empty()) {
        return;
    }
    if (now - view->savedAt >= kSavedNoticeMilliseconds) {
        view->savedName.clear();
        return;
    }
    char line[64];
    int characters = std::snprintf(line, sizeof line, "Saved %s", view->savedName.c_str());
    if (characters >= static_cast<int>(sizeof line)) {
        characters = static_cast<int>(sizeof line) - 1;
    }
    int left = kOverlayWidth - kMargin - characters * kGlyph;
    if (overSky) {
        DrawTextBand(left, kMargin, characters);
    }
    font.Print(left, kMargin, "%s", line);
}
