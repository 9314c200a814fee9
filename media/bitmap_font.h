#pragma once

// Text drawn from a font image: a grid of 16 x 8 glyph cells for the character codes 32 to
// 126, read from the top-left corner of the picture, each compiled into one display list that
// draws a textured quad and moves the pen one glyph to the right. Text goes on top of the
// scene in an overlay 800 units wide and 600 high, stretched over the whole viewport.
struct BitmapFont {
    // The first of the 95 consecutive glyph lists.
    int listBase = 0;
    // The font image's texture name, -1 when it could not be loaded.
    int textureName = 0;

    // Loads the font image through the texture manager and compiles the glyph lists; each
    // glyph quad is glyphWidth x glyphHeight overlay units. Needs a current rendering context.
    void Build(const char* path, int glyphWidth, int glyphHeight);
    // Draws printf-style text with the lower-left corner of its first glyph at (x, y) of the
    // overlay, cut to 259 characters; a null format draws nothing and makes no OpenGL call.
    // Leaves lighting, depth test and 2D texturing enabled, blending disabled with the
    // additive blend function (GL_SRC_ALPHA, GL_ONE), the font texture bound and the
    // modelview matrix selected; both matrices are as they were.
    void Print(int x, int y, const char* format, ...) const;
    // Gives the font texture back to the texture manager, with the rendering context current;
    // the font keeps no texture afterwards (-1).
    void ReleaseTexture();
    // Gives the font texture back to the texture manager, unless ReleaseTexture already has.
    ~BitmapFont();
};
