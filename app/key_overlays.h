#pragma once

#include "app/run_time_view.h"

#include <cstdint>

struct BitmapFont;
struct Camera;
struct RealWorldFrame;
struct Terrain;

// The text the run-time keys show over the picture, in the font's 800 x 600 overlay.

// How long the "F1: keys" hint shows, from the first frame that draws it.
constexpr std::uint32_t kKeysHintMilliseconds = 5000;

// A translucent black rectangle in overlay units, blended over the picture.
void DrawBackdrop(int left, int bottom, int right, int top, float opacity);

// A translucent dark band behind a line of `characters` glyphs printed at (x, y), so that the
// additive text stays readable over the light sky.
void DrawTextBand(int x, int y, int characters);

// How many of the `length` characters of `text` (what is left of one of F3's lines) its next
// row shows: all that fit in the overlay's width less a margin each side (48), else up to the
// last blank within the row before a name (a word that starts with a letter after one that
// does not: "... heading 45 | speed 50"), else up to the last blank, else a full row.
int PositionRowLength(const char* text, int length);

// F3's line along the top of the picture, in as many rows as it needs to stay within the
// overlay's width; over the sky each row on a band. Returns the overlay height of the row
// below its last, where DrawFrameLines starts.
int DrawPositionLine(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                     float verticalScale, bool overSky);

// The lines a scene's real-world frame adds below F3's line (position_line.h), for the terrain
// drawn at the vertical exaggeration `verticalScale`, from the overlay height `top` down, each
// wrapped as that line is; none without a frame.
void DrawFrameLines(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                    float verticalScale, const RealWorldFrame& frame, int top, bool overSky);

// F1's panel's lines: every key and what it does, in the panel's order. The Windows README
// (packaging/windows/README.txt.in) lists the same lines.
extern const char* const kKeysPanelLines[];
extern const int kKeysPanelLineCount;

// F1's panel: every key and what it does, on a darkened backdrop.
void DrawKeysPanel(const BitmapFont& font);

// How long "Saved NAME" shows after F12 has written a screenshot.
constexpr std::uint32_t kSavedNoticeMilliseconds = 2000;

// "Saved NAME" along the bottom, right of the frame rate, while it is due at the clock reading
// `now` (from view->savedAt, for kSavedNoticeMilliseconds); over the sky on a band.
void DrawSavedNotice(const BitmapFont& font, RunTimeView* view, std::uint32_t now, bool overSky);

// The "F1: keys" hint in the top right corner while it is due at the clock reading `now`;
// starts its time at the first call and disarms itself once the time is over.
void DrawKeysHint(const BitmapFont& font, RunTimeView* view, std::uint32_t now);
