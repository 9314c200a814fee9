/*
 * Lays out and draws the text of the run-time keys in overlay units: F3's wrapped lines, F1's
 * panel, its hint and the screenshot notice. Long lines go through DrawRows, which asks
 * PositionRowLength for each row's length and hands back the height for whatever comes below.
 * Backdrops are drawn before their text, since they are blended over what is already there. The
 * hint and the notice keep their timing in RunTimeView and switch themselves off there.
 */
#include "app/key_overlays.h"

#include "app/position_line.h"
#include "media/bitmap_font.h"
#include "media/overlay.h"
#include "terrain/terrain.h"
#include "view/camera.h"

#include "platform/gl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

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

const int kKeysPanelLineCount = sizeof kKeysPanelLines / sizeof kKeysPanelLines[0];

namespace {

// Overlay units: 16 a glyph, as the font is built.
constexpr int kGlyph = 16;
constexpr int kMargin = 10;
constexpr int kLineStep = 20;
// Text is placed by its lower edge, so the top row starts at 600 - 10 - 16 = 574.
constexpr int kTopLine = kOverlayHeight - kMargin - kGlyph;
// The most characters a row of the F3 line holds.
constexpr int kPositionRowCharacters = (kOverlayWidth - 2 * kMargin) / kGlyph;

constexpr int kPanelTop = 480;
constexpr float kPanelOpacity = 0.7f;

} // namespace

void DrawBackdrop(int left, int bottom, int right, int top, float opacity) {
    // The colour-buffer group holds the blend function, so the pop brings that back along with the
    // enables and the current colour.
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
    // Ten characters at (10, 574) get a band from (6, 570) to (174, 594).
    DrawBackdrop(x - kBandMargin, y - kBandMargin, x + characters * kGlyph + kBandMargin,
                 y + kGlyph + kBandMargin, kBandOpacity);
}

int PositionRowLength(const char* text, int length) {
    if (length <= kPositionRowCharacters) {
        return length;
    }
    int anyBlank = 0;
    // The search runs backwards from the character just past a full row, as a blank there lets all
    // 48 characters stand. It stops before index 0, so a row is never empty and DrawRows always
    // moves on.
    for (int at = kPositionRowCharacters; at > 0; --at) {
        if (text[at] != ' ') {
            continue;
        }
        // Keeps the rightmost blank, the first one met, for when no name follows a value.
        anyBlank = anyBlank == 0 ? at : anyBlank;
        // In "heading 45 | speed 50" the blank before the bar fails, as no letter follows it; the
        // one after the bar passes, so the bar ends the row and "speed" starts the next. The cast
        // is needed because isalpha takes no negative character values.
        bool nameFollows = std::isalpha(static_cast<unsigned char>(text[at + 1])) != 0;
        int word = at - 1;
        while (word > 0 && text[word - 1] != ' ') {
            --word;
        }
        bool valueBefore = std::isalpha(static_cast<unsigned char>(text[word])) == 0;
        if (nameFollows && valueBefore) {
            return at;
        }
    }
    return anyBlank > 0 ? anyBlank : kPositionRowCharacters;
}

namespace {

// Draws `text` in as many rows as PositionRowLength gives it, the first at `y`; over the sky
// each row on a band. Returns where the row after its last is drawn.
int DrawRows(const BitmapFont& font, int y, const char* text, bool overSky) {
    int left = static_cast<int>(std::strlen(text));
    // With 60 characters left and a break at 40, the row prints 40, takes 41 with the blank and
    // leaves 19. Empty text draws nothing and returns `y` unchanged.
    for (; left > 0; y -= kLineStep) {
        int row = PositionRowLength(text, left);
        if (overSky) {
            DrawTextBand(kMargin, y, row);
        }
        font.Print(kMargin, y, "%.*s", row, text);
        // The blank the row ends at starts no row.
        int taken = row < left && text[row] == ' ' ? row + 1 : row;
        text += taken;
        left -= taken;
    }
    return y;
}

} // namespace

int DrawPositionLine(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                     float verticalScale, bool overSky) {
    char line[128];
    FormatPositionLine(MeasureWhereabouts(camera, terrain, verticalScale), line, sizeof line);
    return DrawRows(font, kTopLine, line, overSky);
}

void DrawFrameLines(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                    float verticalScale, const RealWorldFrame& frame, int top, bool overSky) {
    char lines[2][64];
    FormatFrameLines(camera, MeasureWhereabouts(camera, terrain, verticalScale), frame, lines[0],
                     lines[1], sizeof lines[0]);
    // Each line starts where the last one's rows ended, so a wrapped first line pushes the second
    // down and an empty line takes no room.
    for (const char* line : lines) {
        top = DrawRows(font, top, line, overSky);
    }
}

void DrawKeysPanel(const BitmapFont& font) {
    // The panel is as wide as its longest line, in the middle of the overlay.
    int longest = 0;
    for (const char* line : kKeysPanelLines) {
        longest = std::max(longest, static_cast<int>(std::strlen(line)));
    }
    // The longest line has 35 characters, 560 units, so the text starts at 120.
    int panelLeft = (kOverlayWidth - longest * kGlyph) / 2;
    // With 15 lines the last is printed at 480 - 280 = 200 and the backdrop reaches down to 190; a
    // longer list grows downwards from the fixed top.
    int bottom = kPanelTop - kLineStep * (kKeysPanelLineCount - 1) - kMargin;
    DrawBackdrop(panelLeft - kMargin, bottom, panelLeft + longest * kGlyph + kMargin,
                 kPanelTop + kGlyph + kMargin, kPanelOpacity);
    for (int index = 0; index < kKeysPanelLineCount; ++index) {
        font.Print(panelLeft, kPanelTop - kLineStep * index, "%s", kKeysPanelLines[index]);
    }
}

void DrawKeysHint(const BitmapFont& font, RunTimeView* view, std::uint32_t now) {
    // A flag of its own marks the start, because 0 is a possible clock reading.
    if (!view->hintStarted) {
        view->hintStarted = true;
        view->hintStart = now;
    }
    // The unsigned difference stays right when the clock wraps: from 4294967000 to 704 it is 1000.
    if (now - view->hintStart >= kKeysHintMilliseconds) {
        view->hintArmed = false;
        return;
    }
    const char* hint = "F1: keys";
    // The 8 is the hint's length in characters and must change with its text.
    font.Print(kOverlayWidth - kMargin - 8 * kGlyph, kTopLine, "%s", hint);
}

void DrawSavedNotice(const BitmapFont& font, RunTimeView* view, std::uint32_t now, bool overSky) {
    if (view->savedName.empty()) {
        return;
    }
    // An empty name means no notice, so clearing it ends this one until another name is set.
    if (now - view->savedAt >= kSavedNoticeMilliseconds) {
        view->savedName.clear();
        return;
    }
    char line[64];
    int characters = std::snprintf(line, sizeof line, "Saved %s", view->savedName.c_str());
    // snprintf returns the length the whole text would have had, so a cut line is measured by the
    // 63 characters it really holds.
    if (characters >= static_cast<int>(sizeof line)) {
        characters = static_cast<int>(sizeof line) - 1;
    }
    int left = kOverlayWidth - kMargin - characters * kGlyph;
    if (overSky) {
        DrawTextBand(left, kMargin, characters);
    }
    font.Print(left, kMargin, "%s", line);
}
