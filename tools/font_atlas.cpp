#include "tools/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The room a glyph has inside its cell, leaving the clear border.
constexpr int kBorder = 1;
constexpr int kRoom = kCellSize - 2 * kBorder;
// Glyphs are drawn a little wider than the font's own proportions, so that text printed with
// the viewer's square pen advance does not look spaced out.
constexpr float kWidthStretch = 1.35f;
constexpr int kLargestPixelSize = kRoom + 4;

// The FreeType library and one face, released together.
struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool Open(const char* path) {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path, 0, &face) == 0;
    }

    bool SetPixelSize(int size) {
        int width = static_cast<int>(size * kWidthStretch + 0.5f);
        return FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(size)) ==
               0;
    }

    bool Render(int code) { return FT_Load_Char(face, code, FT_LOAD_RENDER) == 0; }
};

// Where the glyphs of one pixel size reach, relative to the pen on the baseline: columns
// right of the pen, rows above the baseline.
struct GlyphReach {
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int top = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::max();
};

bool MeasureGlyphs(FontFace* font, GlyphReach* reach) {
    *reach = GlyphReach();
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
        if (!font->Render(code)) {
            return false;
        }
        FT_GlyphSlot slot = font->face->glyph;
        int width = static_cast<int>(slot->bitmap.width);
        int rows = static_cast<int>(slot->bitmap.rows);
        if (width == 0 || rows == 0) {
            continue;
        }
        reach->left = std::min(reach->left, slot->bitmap_left);
        reach->right = std::max(reach->right, slot->bitmap_left + width);
        reach->top = std::max(reach->top, slot->bitmap_top);
        reach->bottom = std::min(reach->bottom, slot->bitmap_top - rows);
    }
    return true;
}

// Where the pen starts inside a cell: columns from the cell's left edge, and the baseline in
// rows from the cell's top. The glyphs are centred in the room both ways.
struct Pen {
    int x;
    int baseline;
};

bool FitsRoom(const GlyphReach& reach) {
    return reach.right - reach.left <= kRoom && reach.top - reach.bottom <= kRoom;
}

Pen CentrePen(const GlyphReach& reach) {
    int spread = reach.right - reach.left;
    int height = reach.top - reach.bottom;
    return {kBorder + (kRoom - spread) / 2 - reach.left,
            kBorder + (kRoom - height) / 2 + reach.top};
}

// Copies the glyph just rendered into its cell; picture rows count from the top, the image's
// stored rows from the bottom.
void PlaceGlyph(const FT_Bitmap& bitmap, int glyphLeft, int glyphTop, int cellLeft, int cellTop,
                Image* atlas) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* coverage = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        int pictureRow = cellTop + glyphTop + static_cast<int>(row);
        for (unsigned column = 0; column < bitmap.width; ++column) {
            int pictureColumn = cellLeft + glyphLeft + static_cast<int>(column);
            atlas->Pixel(pictureColumn, kAtlasHeight - 1 - pictureRow)[3] = coverage[column];
        }
    }
}

bool DrawGlyphs(FontFace* font, const Pen& pen, Image* atlas) {
    const int columns = kAtlasWidth / kCellSize;
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
        if (!font->Render(code)) {
            return false;
        }
        FT_GlyphSlot slot = font->face->glyph;
        int glyph = code - kFirstGlyphCode;
        PlaceGlyph(slot->bitmap, pen.x + slot->bitmap_left, pen.baseline - slot->bitmap_top,
                   (glyph % columns) * kCellSize, (glyph / columns) * kCellSize, atlas);
    }
    return true;
}

void FillWhite(Image* atlas) {
    for (std::size_t i = 0; i < atlas->pixels.size(); i += 4) {
        atlas->pixels[i] = 255;
        atlas->pixels[i + 1] = 255;
        atlas->pixels[i + 2] = 255;
        atlas->pixels[i + 3] = 0;
    }
}

} // namespace

bool RenderFontAtlas(const char* fontPath, Image* atlas) {
    FontFace font;
    if (!font.Open(fontPath)) {
        return false;
    }
    GlyphReach reach;
    int size = kLargestPixelSize;
    for (;; --size) {
        if (size == 0 || !font.SetPixelSize(size) || !MeasureGlyphs(&font, &reach)) {
            return false;
        }
        if (FitsRoom(reach)) {
            break;
        }
    }
    *atlas = Image(kAtlasWidth, kAtlasHeight, 4);
    FillWhite(atlas);
    return DrawGlyphs(&font, CentrePen(reach), atlas);
}
