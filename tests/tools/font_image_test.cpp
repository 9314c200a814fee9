#include "tests/tools/shipped_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 16;
constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kGlyphs = 95;

// The shipped font image, addressed as the viewer's font grid is: glyph g = code - 32 in
// column g % 16 and row g / 16, rows and pixel rows counted from the top of the picture.
class ShippedFontTest : public testing::Test {
protected:
    ShippedFontTest() : font(DataFile("baseFont.tga")) {}

    void SetUp() override {
        ASSERT_NE(font.pixels, nullptr);
        ASSERT_EQ(font.width, kColumns * kCell);
        ASSERT_EQ(font.height, kRows * kCell);
        ASSERT_EQ(font.channels, 4);
    }

    // The pixel at (x, y) of a cell, y down from the cell's top; the file is stored bottom-up.
    const unsigned char* CellPixel(int cell, int x, int y) const {
        int pictureX = (cell % kColumns) * kCell + x;
        int pictureY = (cell / kColumns) * kCell + y;
        return font.Pixel(pictureX, font.height - 1 - pictureY);
    }

    int Coverage(int cell, int x, int y) const { return CellPixel(cell, x, y)[3]; }

    int TotalCoverage(int cell) const {
        int total = 0;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                total += Coverage(cell, x, y);
            }
        }
        return total;
    }

    // The first and last pixel rows of a glyph that hold strong coverage.
    int TopRow(char code) const { return InkedRow(code, 0, 1); }
    int BottomRow(char code) const { return InkedRow(code, kCell - 1, -1); }

    TgaPicture font;

private:
    int InkedRow(char code, int from, int direction) const {
        for (int y = from; y >= 0 && y < kCell; y += direction) {
            for (int x = 0; x < kCell; ++x) {
                if (Coverage(code - 32, x, y) >= 128) {
                    return y;
                }
            }
        }
        return -1;
    }
};

TEST_F(ShippedFontTest, IsAnUncompressedBottomUpImageWithEightAlphaBits) {
    std::FILE* file = std::fopen(DataFile("baseFont.tga").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[18] = {};
    std::size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    ASSERT_EQ(read, sizeof header);
    EXPECT_EQ(header[0], 0) << "no image ID";
    EXPECT_EQ(header[1], 0) << "no colour map";
    EXPECT_EQ(header[2], 2) << "uncompressed true colour";
    EXPECT_EQ(header[16], 32) << "bits per pixel";
    EXPECT_EQ(header[17], 0x08) << "eight alpha bits, origin bottom-left";
}

TEST_F(ShippedFontTest, PrintableCodesHaveGlyphsAndEveryOtherCellIsEmpty) {
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        bool holdsAGlyph = cell > 0 && cell < kGlyphs; // cell 0 is the space
        if (holdsAGlyph) {
            EXPECT_GT(TotalCoverage(cell), 0);
        } else {
            EXPECT_EQ(TotalCoverage(cell), 0);
        }
    }
}

// The viewer filters the image linearly, so ink on a cell's edge would bleed into the
// neighbouring glyph.
TEST_F(ShippedFontTest, GlyphsKeepAClearBorderInsideTheirCells) {
    for (int cell = 0; cell < kGlyphs; ++cell) {
        int edgeCoverage = 0;
        for (int i = 0; i < kCell; ++i) {
            edgeCoverage += Coverage(cell, i, 0) + Coverage(cell, i, kCell - 1) +
                            Coverage(cell, 0, i) + Coverage(cell, kCell - 1, i);
        }
        EXPECT_EQ(edgeCoverage, 0) << "glyph " << static_cast<char>(cell + 32);
    }
}

// Print adds each texel weighted by its alpha, so the colour must be white everywhere for the
// glyphs' soft edges to keep the text's colour.
TEST_F(ShippedFontTest, EveryPixelIsWhiteWithTheCoverageInAlpha) {
    int coloured = 0;
    for (int row = 0; row < font.height; ++row) {
        for (int column = 0; column < font.width; ++column) {
            const unsigned char* pixel = font.Pixel(column, row);
            coloured += pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255;
        }
    }
    EXPECT_EQ(coloured, 0);
}

TEST_F(ShippedFontTest, GlyphsStandOnOneBaselineWithDescendersBelowIt) {
    const std::string flatBottomed = "0123456789ABEHIKLMNTXZahiklmnrxz";
    int baseline = BottomRow('H');
    for (char code : flatBottomed) {
        EXPECT_EQ(BottomRow(code), baseline) << code;
    }
    for (char code : std::string("gjpqy")) {
        EXPECT_GT(BottomRow(code), baseline) << code;
    }
    EXPECT_LT(TopRow('H'), TopRow('x'));
    EXPECT_EQ(TopRow('H'), TopRow('T'));
}

// Marks that sit high or low in their cells show that each glyph is in its own code's cell,
// the right way up.
TEST_F(ShippedFontTest, HighAndLowMarksSitInTheirCodesCells) {
    struct Mark {
        char code;
        bool high;
    };
    const std::vector<Mark> marks = {{'\'', true}, {'"', true},  {'^', true}, {'`', true},
                                     {'.', false}, {',', false}, {'_', false}};
    int middle = (TopRow('H') + BottomRow('H')) / 2;
    for (const Mark& mark : marks) {
        SCOPED_TRACE(std::string(1, mark.code));
        ASSERT_NE(TopRow(mark.code), -1);
        if (mark.high) {
            EXPECT_LT(BottomRow(mark.code), middle);
        } else {
            EXPECT_GT(TopRow(mark.code), middle);
        }
    }
}

} // namespace
