#pragma once

#include "platform/gl.h"

#include <gtest/gtest.h>

// Checks, in the current context, that what was drawn left OpenGL's stacks as a frame finds
// them: no attribute or client attribute group left pushed, one matrix on the modelview and on
// the projection stack with the modelview selected, no vertex or texture-coordinate array left
// enabled, and no error raised. Each that is not adds a failure naming it.
inline void ExpectGlStateBalanced() {
    auto integer = [](GLenum what) {
        GLint value = -1;
        glGetIntegerv(what, &value);
        return value;
    };
    EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 0) << "attribute groups left pushed";
    EXPECT_EQ(integer(GL_CLIENT_ATTRIB_STACK_DEPTH), 0) << "client attribute groups left pushed";
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1) << "modelview matrices on the stack";
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1) << "projection matrices on the stack";
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW) << "the matrix left selected";
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << "the vertex array left enabled";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY))
        << "the texture-coordinate array left enabled";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
