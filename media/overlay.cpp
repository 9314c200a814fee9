/*
 * Brackets overlay drawing: each BeginOverlay needs its EndOverlay, or the saved matrices stay on
 * both stacks.
 */
#include "media/overlay.h"

#include "platform/gl.h"

void BeginOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // glOrtho multiplies the current matrix, so it has to start from the identity.
    glLoadIdentity();
    glOrtho(0, kOverlayWidth, 0, kOverlayHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void EndOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
