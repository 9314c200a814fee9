#pragma once

#include <string>
#include <vector>

// Records the OpenGL calls the program makes, in order, while a trace is on. A program that
// links this file has the calls below pass through it on their way to the real Mesa library:
// each is written down as its name and integer arguments ("glEnable 2896"), vertex and
// texture-coordinate calls by name alone, and then made as usual. GLU's calls appear as one
// entry each; the calls they make inside are not written down.
//
// Traced: glClear, glClearColor, glLoadIdentity, glGetFloatv, glPushAttrib, glPopAttrib,
// glEnable, glDisable, glMatrixMode, glPushMatrix, glPopMatrix, glColor3ub, glColor3f,
// glColor3fv, glColor4f, glBegin, glEnd, glVertex3f, glTexCoord2f, glBindTexture,
// glBlendFunc, glOrtho, glTranslated, glListBase, glCallLists, glFogi, glFogf, glFogfv,
// glRecti, glReadPixels, glPixelStorei, glPushClientAttrib, glPopClientAttrib, glViewport,
// glDrawElements, gluLookAt, gluPerspective.
class GlCallTrace {
public:
    // Starts recording; only one trace is on at a time.
    GlCallTrace();
    ~GlCallTrace();
    GlCallTrace(const GlCallTrace&) = delete;
    GlCallTrace& operator=(const GlCallTrace&) = delete;

    // The calls so far.
    const std::vector<std::string>& Calls() const;
};

// One entry as the trace writes it, for building the expected list.
std::string GlCall(const char* name, std::initializer_list<long long> arguments = {});
