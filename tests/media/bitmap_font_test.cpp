#include "media/bitmap_font.h"
#include "media/texture_manager.h"
#include "platform/gl.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kCellTexels = 8;

// A 32-bit font image of 16 x 8 cells of 8 x 8 texels, each cell one colour. The file is
// stored bottom-up, so the top row of cells comes last.
std::string FontImage(const std::function<Rgba(int column, int row)>& cellColour) {
    TgaLayout layout;
    layout.width = 16 * kCellTexels;
    layout.height = 8 * kCellTexels;
    layout.depth = 32;
    std::string pixels;
    for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
        int cellRow = (layout.height - 1 - fileRow) / kCellTexels;
        for (int x = 0; x < layout.width; ++x) {
            Rgba rgba = cellColour(x / kCellTexels, cellRow);
            pixels += {static_cast<char>(rgba[2]), static_cast<char>(rgba[1]),
                       static_cast<char>(rgba[0]), static_cast<char>(rgba[3])};
        }
    }
    return TgaFile(layout, pixels);
}

std::string SolidFontImage(Rgba colour) {
    return FontImage([colour](int, int) { return colour; });
}

constexpr Rgba kOpaqueWhite = {255, 255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {255, 255, 255};

void ClearTo(float red, float green, float blue) {
    glClearColor(red, green, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance) {
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
    }
}

// Every state that Print sets, and the ones it must restore.
struct OverlayState {
    GLboolean lighting, depthTest, blend, texturing;
    GLint blendSource, blendDestination, boundTexture, matrixMode, listBase;
    std::array<GLfloat, 16> projection, modelview;
    std::array<GLfloat, 4> colour, texCoord;
};

OverlayState ReadOverlayState() {
    OverlayState state;
    state.lighting = glIsEnabled(GL_LIGHTING);
    state.depthTest = glIsEnabled(GL_DEPTH_TEST);
    state.blend = glIsEnabled(GL_BLEND);
    state.texturing = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_BLEND_SRC, &state.blendSource);
    glGetIntegerv(GL_BLEND_DST, &state.blendDestination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.boundTexture);
    glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
    glGetIntegerv(GL_LIST_BASE, &state.listBase);
    glGetFloatv(GL_PROJECTION_MATRIX, state.projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview.data());
    glGetFloatv(GL_CURRENT_COLOR, state.colour.data());
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, state.texCoord.data());
    return state;
}

// The opposite of what Print leaves behind, wherever that can be told apart.
void SetContraryState(GLuint otherTexture) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, otherTexture);
    glListBase(7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(30, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5, 5, -4, 4, -3, 3);
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    glTexCoord2f(0.375f, 0.625f);
}

class BitmapFontTest : public ::testing::Test {
protected:
    HeadlessGL gl{800, 600};
    TempFolder tmp;
    std::string whiteFont = tmp.Write("font.tga", SolidFontImage(kOpaqueWhite));
};

// Each case in a fresh context, where no other display list exists.
TEST(BitmapFontBuild, Compiles95GlyphListsAndNoOthers) {
    for (bool imageThere : {true, false}) {
        SCOPED_TRACE(imageThere);
        HeadlessGL gl(64, 64);
        TempFolder tmp;
        std::string path = imageThere ? tmp.Write("font.tga", SolidFontImage(kOpaqueWhite))
                                      : tmp.File("missing.tga");
        BitmapFont font;
        font.Build(path.c_str(), 16, 16);
        for (int glyph = 0; glyph < 95; ++glyph) {
            EXPECT_TRUE(glIsList(font.listBase + glyph)) << glyph;
        }
        EXPECT_FALSE(glIsList(font.listBase - 1));
        EXPECT_FALSE(glIsList(font.listBase + 95));
        // A font image that cannot be loaded leaves -1 as the texture name.
        if (imageThere) {
            EXPECT_TRUE(glIsTexture(font.textureName));
        } else {
            EXPECT_EQ(font.textureName, -1);
        }
    }
}

TEST_F(BitmapFontTest, DestructionGivesTheTextureBack) {
    int name = -1;
    {
        BitmapFont font;
        font.Build(whiteFont.c_str(), 16, 16);
        name = font.textureName;
        const std::vector<int>& names = TextureManager::Instance()->names;
        ASSERT_NE(std::find(names.begin(), names.end(), name), names.end());
    }
    const std::vector<int>& names = TextureManager::Instance()->names;
    EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(BitmapFontTest, PrintWithoutAFormatMakesNoGLCall) {
    BitmapFont font;
    font.Build(whiteFont.c_str(), 16, 16);
    GLuint other = 0;
    glGenTextures(1, &other);
    SetContraryState(other);
    OverlayState before = ReadOverlayState();

    font.Print(10, 10, nullptr);
    OverlayState after = ReadOverlayState();
    EXPECT_EQ(after.lighting, before.lighting);
    EXPECT_EQ(after.depthTest, before.depthTest);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.texturing, before.texturing);
    EXPECT_EQ(after.blendSource, before.blendSource);
    EXPECT_EQ(after.blendDestination, before.blendDestination);
    EXPECT_EQ(after.boundTexture, before.boundTexture);
    EXPECT_EQ(after.matrixMode, before.matrixMode);
    EXPECT_EQ(after.listBase, before.listBase);
    EXPECT_EQ(after.projection, before.projection);
    EXPECT_EQ(after.modelview, before.modelview);

    // Between glBegin and glEnd any of Print's calls would raise an error.
    glBegin(GL_POINTS);
    font.Print(10, 10, nullptr);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapFontTest, PrintLeavesTheOverlayStatesAndRestoresTheMatrices) {
    BitmapFont font;
    font.Build(whiteFont.c_str(), 16, 16);
    GLuint other = 0;
    glGenTextures(1, &other);
    // An empty text makes every state change as well, drawing nothing.
    for (const char* format : {"FPS %i", ""}) {
        SCOPED_TRACE(format);
        SetContraryState(other);
        OverlayState before = ReadOverlayState();

        font.Print(10, 10, format, 60);
        OverlayState after = ReadOverlayState();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(after.lighting);
        EXPECT_TRUE(after.depthTest);
        EXPECT_FALSE(after.blend);
        EXPECT_TRUE(after.texturing);
        EXPECT_EQ(after.blendSource, GL_SRC_ALPHA);
        EXPECT_EQ(after.blendDestination, GL_ONE);
        EXPECT_EQ(after.boundTexture, font.textureName);
        EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
        EXPECT_EQ(after.listBase, font.listBase - 32);
        EXPECT_EQ(after.projection, before.projection);
        EXPECT_EQ(after.modelview, before.modelview);
        EXPECT_EQ(after.colour, before.colour);
        EXPECT_EQ(after.texCoord, before.texCoord);
    }
}

// The 800 x 600 overlay stretches over the whole viewport: a 16-unit glyph at (10, 10) covers
// pixels 10 to 25 at full size and 8 to 20 (8 to 20.8) at 640 x 480.
TEST(BitmapFontOverlay, AGlyphCoversItsSquareOfTheOverlay) {
    struct Case {
        int width, height;
        int first, last;
    };
    for (const Case& c : std::vector<Case>{{800, 600, 10, 25}, {640, 480, 8, 20}}) {
        SCOPED_TRACE(c.width);
        HeadlessGL gl(c.width, c.height);
        TempFolder tmp;
        BitmapFont font;
        font.Build(tmp.Write("font.tga", SolidFontImage(kOpaqueWhite)).c_str(), 16, 16);
        ClearTo(0, 0, 0);

        font.Print(10, 10, "A");
        int middle = (c.first + c.last) / 2;
        for (int i = 0; i < 40; ++i) {
            bool inside = i >= c.first && i <= c.last;
            EXPECT_EQ(gl.Pixel(i, middle), inside ? kWhite : kBlack) << "x " << i;
            EXPECT_EQ(gl.Pixel(middle, i), inside ? kWhite : kBlack) << "y " << i;
        }
    }
}

// Each cell of this font has its own colour, so the colour drawn names the cell sampled:
// glyph g is column g mod 16 and row g / 16, counted from the top-left of the picture.
TEST_F(BitmapFontTest, GlyphsComeFromTheirGridCellsEdgeToEdge) {
    auto cellColour = [](int column, int row) {
        return Rgba{static_cast<std::uint8_t>(16 * column + 8),
                    static_cast<std::uint8_t>(32 * row + 16), 160, 255};
    };
    auto cell = [&](int column, int row) {
        Rgba rgba = cellColour(column, row);
        return Rgb{rgba[0], rgba[1], rgba[2]};
    };
    BitmapFont font;
    font.Build(tmp.Write("grid.tga", FontImage(cellColour)).c_str(), 16, 16);
    struct Case {
        std::string text;
        std::vector<Rgb> glyphs; // the colour at the centre of each 16-unit step from x 10
    };
    std::vector<Case> cases = {
        {" /0A~", {cell(0, 0), cell(15, 0), cell(0, 1), cell(1, 2), cell(14, 5), kBlack}},
        // Codes outside 32 to 126 name no list: they draw nothing and do not move the pen.
        {std::string("A\x7f\x01\x80\x1f") + "B", {cell(1, 2), cell(2, 2), kBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearTo(0, 0, 0);
        font.Print(10, 10, "%s", c.text.c_str());
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectNear(gl.Pixel(18 + 16 * static_cast<int>(i), 18), c.glyphs[i], 1);
        }
    }
}

// The text is added to the scene weighted by its alpha, whatever lighting and depth test the
// scene left on.
TEST_F(BitmapFontTest, TextIsAddedToTheSceneByItsAlpha) {
    struct Case {
        const char* what;
        Rgba texel;
        Rgb expected;
    };
    std::vector<Case> cases = {
        {"black", {0, 0, 0, 255}, {64, 128, 192}},
        {"transparent white", {255, 255, 255, 0}, {64, 128, 192}},
        {"opaque grey", {64, 64, 64, 255}, {128, 192, 255}},
        {"half-transparent", {200, 100, 50, 128}, {164, 178, 217}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapFont font;
        font.Build(tmp.Write("solid.tga", SolidFontImage(c.texel)).c_str(), 16, 16);
        // Depth cleared to the near plane would hide anything drawn with the depth test on,
        // and lighting without lights would darken it.
        glClearDepth(0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        ClearTo(64 / 255.0f, 128 / 255.0f, 192 / 255.0f);

        font.Print(10, 10, "A");
        ExpectNear(gl.Pixel(18, 18), c.expected, 2);
        ExpectNear(gl.Pixel(40, 18), {64, 128, 192}, 1);
    }
}

// With glyphs 2 units wide the drawn length counts the characters printed.
TEST_F(BitmapFontTest, PrintsTheFormattedTextCutTo259Characters) {
    struct Case {
        int number;
        std::string text;
        int glyphs;
    };
    std::vector<Case> cases = {
        {12345, "ab", 7},
        {1, std::string(257, 'A'), 258},
        {1, std::string(258, 'A'), 259},
        {1, std::string(300, 'A'), 259},
    };
    BitmapFont font;
    font.Build(whiteFont.c_str(), 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        ClearTo(0, 0, 0);
        font.Print(0, 10, "%i%s", c.number, c.text.c_str());
        int drawn = 0;
        while (drawn < 800 && gl.Pixel(drawn, 11) == kWhite) {
            ++drawn;
        }
        EXPECT_EQ(drawn, 2 * c.glyphs);
    }
}

} // namespace
