#include "media/bitmap_font.h"

#include "media/diagnostics.h"
#include "media/overlay.h"
#include "media/texture_manager.h"
#include "platform/gl.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 95;
constexpr int kGridColumns = 16;
constexpr float kCellWidth = 1.0f / 16;
constexpr float kCellHeight = 1.0f / 8;
constexpr int kTextCapacity = 260;

// One glyph quad as a strip of two triangles, then the pen advance.
void CompileGlyph(int glyph, int glyphWidth, int glyphHeight) {
    float left = glyph % kGridColumns * kCellWidth;
    float right = left + kCellWidth;
    // Rows count down from the top edge of the image, t = 1.
    float top = 1 - glyph / kGridColumns * kCellHeight;
    float bottom = top - kCellHeight;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(right, top);
    glVertex2i(glyphWidth, glyphHeight);
    glTexCoord2f(left, top);
    glVertex2i(0, glyphHeight);
    glTexCoord2f(right, bottom);
    glVertex2i(glyphWidth, 0);
    glTexCoord2f(left, bottom);
    glVertex2i(0, 0);
    glEnd();
    glTranslated(glyphWidth, 0, 0);
}

} // namespace

void BitmapFont::Build(const char* path, int glyphWidth, int glyphHeight) {
    std::string why;
    textureName = TextureManager::Instance()->LoadTexture(path, -1, false, &why);
    if (textureName == -1) {
        ReportFileProblem("font image", path, why);
    }
    listBase = static_cast<int>(glGenLists(kGlyphCount));
    // The lists bind no texture of their own: Print binds the font texture before calling them.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureName));
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        glNewList(static_cast<GLuint>(listBase + glyph), GL_COMPILE);
        CompileGlyph(glyph, glyphWidth, glyphHeight);
        glEndList();
    }
}

void BitmapFont::Print(int x, int y, const char* format, ...) const {
    if (format == nullptr) {
        return;
    }
    char text[kTextCapacity];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Longer text is cut to what the buffer holds; a formatting error prints nothing.
    length = length < 0 ? 0 : length < kTextCapacity ? length : kTextCapacity - 1;

    glPushAttrib(GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureName));
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    BeginOverlay();
    glTranslated(x, y, 0);
    // Character code c calls list listBase - 32 + c; codes outside 32 to 126 name no list and
    // draw nothing.
    glListBase(static_cast<GLuint>(listBase - kFirstCode));
    glCallLists(length, GL_UNSIGNED_BYTE, text);
    EndOverlay();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

void BitmapFont::ReleaseTexture() {
    TextureManager::Instance()->ReleaseTexture(textureName);
    textureName = -1;
}

// -1 is never a recorded name, so a font whose texture went already makes no OpenGL call here.
BitmapFont::~BitmapFont() {
    TextureManager::Instance()->ReleaseTexture(textureName);
}
