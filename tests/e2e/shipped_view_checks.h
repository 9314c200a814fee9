#pragma once

#include "tests/e2e/x_display.h"

#include <optional>
#include <string>

// What the viewer shows of the shipped scene in its 800 x 600 start-up view, checked on
// screenshots: shared by the end-to-end tests and the tests of the installed viewer.

// The textured terrain covers the lower right quarter of the grid and hides it there; on the
// left the grid shows on the black background.
void ExpectTerrainInFrontOfTheGrid(const Screenshot& shot);

// The lower left corner reads "FPS " and a whole number, drawn with the glyphs of the font image
// at `fontImagePath`, and the number changes within seconds (up to about 20 on a loaded machine).
void ExpectChangingFrameRate(const XWindow& window, const std::string& fontImagePath);

// The text of `cells` glyph cells (16 x 16 pixels) from the one whose lower left corner is
// `left` pixels from the picture's left and `bottom` from its bottom, as the overlay places
// text, read with the glyphs of the font image at `fontImagePath` (its printable characters),
// trailing spaces left out.
std::string TextShown(const Screenshot& shot, const std::string& fontImagePath, int left,
                      int bottom, int cells);

// The whole number after "FPS " in the lower left corner, read with the glyphs of the font
// image at `fontImagePath`; nothing where the corner reads otherwise.
std::optional<int> FrameRateShown(const Screenshot& shot, const std::string& fontImagePath);

// The shipped landscape in front of the grid (above) once the picture has settled, and the
// changing frame rate drawn with the shipped font image: what the viewer shows of the default
// scene wherever its files were found.
void ExpectTheShippedLandscapeAndFrameRate(const XWindow& window);
