#pragma once

#include "tools/image.h"

// The viewer's font image: 256 x 128, 32-bit, a grid of 16 x 8 cells of 16 x 16 pixels. The
// glyph of code c (32 to 126) sits in column (c - 32) % 16 and row (c - 32) / 16, rows counted
// from the top of the picture; rows 6 and 7 stay empty. Every pixel is white with the glyph's
// coverage in alpha, each glyph keeps a one-pixel clear border inside its cell (the viewer
// samples the picture with linear filtering, and neighbours must not bleed in), and all glyphs
// stand on one baseline.
constexpr int kAtlasWidth = 256;
constexpr int kAtlasHeight = 128;
constexpr int kCellSize = 16;
constexpr int kFirstGlyphCode = 32;
constexpr int kLastGlyphCode = 126;

// Renders the glyphs from the font file at `fontPath` (a monospaced outline font) into `atlas`,
// at the largest pixel size at which every glyph fits its cell. Returns false when the font
// cannot be opened or a glyph cannot be rendered.
bool RenderFontAtlas(const char* fontPath, Image* atlas);
