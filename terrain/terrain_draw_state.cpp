/*
 * Brackets a terrain's drawing between one attribute push and one pop, so each Begin needs exactly
 * one End after it.
 */
#include "terrain/terrain_draw_state.h"

#include "platform/gl.h"
#include "terrain/terrain.h"

bool BeginTerrainDrawState(const Terrain* terrain) {
    bool textured = terrain != nullptr && terrain->textured;
    BeginTerrainDrawStateUnbound(textured);
    if (textured) {
        // The binding is not part of GL_CURRENT_BIT, so this texture stays bound after
        // EndTerrainDrawState.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain->textureName));
    }
    return textured;
}

void BeginTerrainDrawStateUnbound(bool textured) {
    glPushAttrib(GL_CURRENT_BIT);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.0f, 1.0f, 0.0f);
    }
}

void EndTerrainDrawState(bool texturing) {
    glPopAttrib();
    if (!texturing) {
        glDisable(GL_TEXTURE_2D);
    }
}
