#include "tests/e2e/shipped_view_checks.h"

#include "media/texture_manager.h"
#include "tests/e2e/viewer_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

// The overlay sits 10 pixels above the bottom of the 800 x 600 window.
constexpr int kHeight = 600;
constexpr int kGlyph = 16;

// The font image's coverage, read through the viewer's own reader: rows from the top of the
// picture.
class FontImage {
public:
    explicit FontImage(const std::string& path) {
        int channels = 0;
        pixels = TextureManager::ReadTga(path.c_str(), &width, &height, &channels);
        usable = pixels != nullptr && channels == 4 && width == 16 * kGlyph && height == 8 * kGlyph;
    }
    bool Usable() const { return usable; }
    int Coverage(char code, int x, int y) const {
        int glyph = code - 32;
        int pictureX = (glyph % 16) * kGlyph + x;
        int pictureY = (glyph / 16) * kGlyph + y;
        int fileRow = height - 1 - pictureY; // the file is stored bottom-up
        return pixels[(fileRow * width + pictureX) * 4 + 3];
    }

private:
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    bool usable = false;
};

// The character drawn in the glyph cell whose top-left corner is (left, top) of the picture:
// the glyph of `candidates` whose coverage best matches the red channel there, where the
// background behind the overlay (black or the green grid) has none of its own.
char CharacterInCell(const Screenshot& shot, const FontImage& font, int left, int top,
                     const std::string& candidates) {
    char best = '?';
    long bestDifference = LONG_MAX;
    for (char candidate : candidates) {
        long difference = 0;
        for (int y = 0; y < kGlyph; ++y) {
            for (int x = 0; x < kGlyph; ++x) {
                difference +=
                    std::abs(shot.Red(left + x, top + y) - font.Coverage(candidate, x, y));
            }
        }
        if (difference < bestDifference) {
            bestDifference = difference;
            best = candidate;
        }
    }
    return best;
}

// The text of `cells` glyph cells from (left, top) on, trailing spaces left out.
std::string TextInCells(const Screenshot& shot, const FontImage& font, int left, int top, int cells,
                        const std::string& candidates) {
    std::string text;
    for (int n = 0; n < cells; ++n) {
        text += CharacterInCell(shot, font, left + kGlyph * n, top, candidates);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The "FPS %i" text at (10, 10) from the bottom.
std::string OverlayText(const Screenshot& shot, const FontImage& font) {
    return TextInCells(shot, font, 10, kHeight - 10 - kGlyph, 12, " 0123456789FPS");
}

std::optional<int> RateOfText(const std::string& text) {
    std::string digits = text.rfind("FPS ", 0) == 0 ? text.substr(4) : "";
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

} // namespace

void ExpectTerrainInFrontOfTheGrid(const Screenshot& shot) {
    // The terrain covers x and z from 0 on, the lower right quarter of the grid in the start-up
    // view; there it hides the grid. On the left the grid shows on the black background.
    PixelTally left = TallyPixels(shot, 280, 300, 380, 400);
    PixelTally right = TallyPixels(shot, 420, 300, 780, 560);
    EXPECT_GT(left.pureGreen, left.total / 5);
    EXPECT_EQ(left.pureGreen + left.black, left.total);
    EXPECT_LT(right.pureGreen, right.total / 50);
    EXPECT_LT(right.black, right.total / 50);
    EXPECT_GT(right.colours, 200) << "the texture's colours, not one flat colour";
}

void ExpectChangingFrameRate(const XWindow& window, const std::string& fontImagePath) {
    FontImage font(fontImagePath);
    ASSERT_TRUE(font.Usable());
    ASSERT_TRUE(SettledPicture(window, kPictureTimeoutMs)) << "no frame drawn";
    // The rate reads 1 from the first frame until the first second has been counted; the
    // rates counted after it are compared. On a loaded machine the rate can read the same
    // whole number for several seconds running, so this looks for up to about 20 s; an idle
    // machine shows a change within two seconds.
    std::set<int> rates;
    PictureWhen(
        window,
        [&](const Screenshot& picture) {
            std::string text = OverlayText(picture, font);
            std::optional<int> shown = RateOfText(text);
            if (!shown) {
                ADD_FAILURE() << text;
                return true;
            }
            int rate = *shown;
            EXPECT_GE(rate, 1);
            EXPECT_LT(rate, 100000);
            if (rate != 1 || !rates.empty()) {
                rates.insert(rate);
            }
            return rates.size() >= 2;
        },
        20000);
    EXPECT_GE(rates.size(), 2u) << "the frame rate is published anew every second";
}

std::string TextShown(const Screenshot& shot, const std::string& fontImagePath, int left,
                      int bottom, int cells) {
    FontImage font(fontImagePath);
    if (!font.Usable() || left + cells * kGlyph > shot.width || bottom > shot.height) {
        return "";
    }
    std::string printable;
    for (char code = ' '; code <= '~'; ++code) {
        printable += code;
    }
    return TextInCells(shot, font, left, shot.height - bottom - kGlyph, cells, printable);
}

std::optional<int> FrameRateShown(const Screenshot& shot, const std::string& fontImagePath) {
    FontImage font(fontImagePath);
    if (!font.Usable()) {
        return std::nullopt;
    }
    return RateOfText(OverlayText(shot, font));
}

void ExpectTheShippedLandscapeAndFrameRate(const XWindow& window) {
    std::optional<Screenshot> picture = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(picture) << "no frame drawn";
    ExpectTerrainInFrontOfTheGrid(*picture);
    ExpectChangingFrameRate(window, ShippedDataFolder() + "/baseFont.tga");
}
