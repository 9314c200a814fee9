/*
 * Brackets a terrain renderer's drawing with paired calls that set and restore OpenGL state.
 */
#include "terrain/terrain_draw_state.h"

#include "platform/gl.h"
#include "terrain/terrain.h"

bool BeginTerrainDrawState(const Terrain* terrain) {
    // Pushed before the green is set, so the pop in EndTerrainDrawState undoes it; every push
    // needs that pop.
    glPushAttrib(GL_CURRENT_BIT);
    bool textured = terrain != nullptr && terrain->textured;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain->textureName));
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.0f, 1.0f, 0.0f);
    }
    return textured;
}

void EndTerrainDrawState(bool texturing) {
    glPopAttrib();
    if (!texturing) {
        glDisable(GL_TEXTURE_2D);
    }
}
