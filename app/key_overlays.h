#pragma once

#include "app/run_time_view.h"

#include <cstdint>

struct BitmapFont;
struct Camera;
struct Terrain;

// The text the run-time keys show over the picture, in the font's 800 x 600 overlay.

// How long the "F1: keys" hint shows, from the first frame that draws it.
constexpr std::uint32_t kKeysHintMilliseconds = 5000;

// A translucent dark band behind a line of `characters` glyphs printed at (x, y), so that the
// additive text stays readable over the light sky.
void DrawTextBand(int x, int y, int characters);

// F3's line along the top of the picture; over the sky on a band.
void DrawPositionLine(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                      float verticalScale, bool overSky);

// F1's panel: every key and what it does, on a darkened backdrop.
void DrawKeysPanel(const BitmapFont& font);

// The "F1: keys" hint in the top right corner while it is due at the clock reading `now`;
// starts its time at the first call and disarms itself once the time is over.
void DrawKeysHint(const BitmapFont& font, RunTimeView* view, std::uint32_t now);
