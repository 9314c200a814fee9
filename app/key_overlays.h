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

// F3's line along the top of the picture; over the sky on a band.
void DrawPositionLine(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                      float verticalScale, bool overSky);

// The lines a scene's real-world frame adds below F3's line (position_line.h), for the terrain
// drawn at the vertical exaggeration `verticalScale`; none without a frame.
void DrawFrameLines(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                    float verticalScale, const RealWorldFrame& frame, bool overSky);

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
