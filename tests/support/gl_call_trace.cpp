/*
 * Defines functions under the names of OpenGL and GLU calls, so that the program's calls arrive
 * here, are written down and then go on to the library's own function. Each wrapper looks that
 * function up on its first call and keeps the pointer. The entries go to one file-wide list that
 * exists only while a GlCallTrace lives; without it the wrappers just pass calls on. A counter
 * raised around the GLU calls keeps the GL calls made inside them out of the list.
 */
#include "tests/support/gl_call_trace.h"

#include "platform/gl.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Owned by the live GlCallTrace; null means that no trace is on.
std::vector<std::string>* recording = nullptr;
// Inside a GLU call: the GL calls it makes are its own.
int insideGlu = 0;

void Note(const std::string& entry) {
    if (recording != nullptr && insideGlu == 0) {
        recording->push_back(entry);
    }
}

// The real library's function of that name.
template <typename Function> Function Real(const char* name) {
    // RTLD_NEXT searches the libraries loaded after the object this code is in. An ordinary lookup
    // could find the wrapper itself, which would then call itself without end.
    void* found = dlsym(RTLD_NEXT, name);
    // Without the real function the wrapper has nothing to pass the call to, so the program stops
    // here and names it.
    if (found == nullptr) {
        std::fprintf(stderr, "the GL call trace cannot find %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// Entries hold integers only, so a fraction is cut toward zero: a colour part of 0.5 times 255 is
// 127.5 and is noted as 127.
long long Whole(double value) {
    return static_cast<long long>(value);
}

} // namespace

GlCallTrace::GlCallTrace() {
    recording = new std::vector<std::string>();
}

GlCallTrace::~GlCallTrace() {
    delete recording;
    // Null again, so that a wrapper called after the trace records nothing instead of adding to a
    // freed list.
    recording = nullptr;
}

const std::vector<std::string>& GlCallTrace::Calls() const {
    // This is the live list: it grows with later calls and dies with the trace, so a caller that
    // needs it longer must copy it.
    return *recording;
}

std::string GlCall(const char* name, std::initializer_list<long long> arguments) {
    std::string entry = name;
    // With {0, 0, 800, 600}, glViewport becomes "glViewport 0 0 800 600"; an empty list leaves the
    // bare name.
    for (long long argument : arguments) {
        entry += " " + std::to_string(argument);
    }
    return entry;
}

// Each traced function: its name, its parameters, the arguments written down, the call made.
#define TRACED(name, parameters, noted, arguments)                                                 \
    extern "C" void name parameters {                                                              \
        static auto real = Real<void(*) parameters>(#name);                                        \
        Note(GlCall(#name, noted));                                                                \
        real arguments;                                                                            \
    }

// The parentheses of ARGS let a list with commas pass as one argument of TRACED, which then hands
// it to GlCall in braces. ARGS() gives an empty list.
#define ARGS(...)                                                                                  \
    { __VA_ARGS__ }

// Pointer arguments are not noted, so no entry depends on an address. glCallLists and
// glDrawElements leave out their counts too.
TRACED(glClear, (GLbitfield m), ARGS(m), (m))
TRACED(glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a),
       ARGS(Whole(r * 255), Whole(g * 255), Whole(b * 255), Whole(a * 255)), (r, g, b, a))
TRACED(glLoadIdentity, (), ARGS(), ())
TRACED(glGetFloatv, (GLenum p, GLfloat* v), ARGS(p), (p, v))
TRACED(glPushAttrib, (GLbitfield m), ARGS(m), (m))
TRACED(glPopAttrib, (), ARGS(), ())
TRACED(glEnable, (GLenum c), ARGS(c), (c))
TRACED(glDisable, (GLenum c), ARGS(c), (c))
TRACED(glMatrixMode, (GLenum m), ARGS(m), (m))
TRACED(glPushMatrix, (), ARGS(), ())
TRACED(glPopMatrix, (), ARGS(), ())
TRACED(glColor3ub, (GLubyte r, GLubyte g, GLubyte b), ARGS(r, g, b), (r, g, b))
TRACED(glColor3f, (GLfloat r, GLfloat g, GLfloat b),
       ARGS(Whole(r * 255), Whole(g * 255), Whole(b * 255)), (r, g, b))
TRACED(glColor3fv, (const GLfloat* v), ARGS(), (v))
TRACED(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a),
       ARGS(Whole(r * 255), Whole(g * 255), Whole(b * 255), Whole(a * 255)), (r, g, b, a))
TRACED(glBegin, (GLenum m), ARGS(m), (m))
TRACED(glEnd, (), ARGS(), ())
TRACED(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), ARGS(), (x, y, z))
TRACED(glTexCoord2f, (GLfloat s, GLfloat t), ARGS(), (s, t))
TRACED(glBindTexture, (GLenum t, GLuint n), ARGS(t, n), (t, n))
TRACED(glBlendFunc, (GLenum s, GLenum d), ARGS(s, d), (s, d))
TRACED(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
       ARGS(Whole(l), Whole(r), Whole(b), Whole(t), Whole(n), Whole(f)), (l, r, b, t, n, f))
TRACED(glTranslated, (GLdouble x, GLdouble y, GLdouble z), ARGS(Whole(x), Whole(y), Whole(z)),
       (x, y, z))
TRACED(glListBase, (GLuint b), ARGS(b), (b))
TRACED(glCallLists, (GLsizei n, GLenum t, const GLvoid* l), ARGS(t), (n, t, l))
TRACED(glFogi, (GLenum p, GLint v), ARGS(p, v), (p, v))
TRACED(glFogf, (GLenum p, GLfloat v), ARGS(p, Whole(v)), (p, v))
TRACED(glFogfv, (GLenum p, const GLfloat* v), ARGS(p), (p, v))
TRACED(glRecti, (GLint a, GLint b, GLint c, GLint d), ARGS(a, b, c, d), (a, b, c, d))
TRACED(glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, GLvoid* p),
       ARGS(x, y, w, h, f, t), (x, y, w, h, f, t, p))
TRACED(glPixelStorei, (GLenum p, GLint v), ARGS(p, v), (p, v))
TRACED(glPushClientAttrib, (GLbitfield m), ARGS(m), (m))
TRACED(glPopClientAttrib, (), ARGS(), ())
TRACED(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), ARGS(x, y, w, h), (x, y, w, h))
TRACED(glDrawElements, (GLenum m, GLsizei n, GLenum t, const GLvoid* i), ARGS(m, t), (m, n, t, i))

extern "C" void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy,
                          GLdouble cz, GLdouble ux, GLdouble uy, GLdouble uz) {
    static auto real = Real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble,
                                     GLdouble, GLdouble, GLdouble)>("gluLookAt");
    // Noted before the counter rises; after it, Note would drop this entry along with the GL calls
    // made inside.
    Note("gluLookAt");
    ++insideGlu;
    real(ex, ey, ez, cx, cy, cz, ux, uy, uz);
    --insideGlu;
}

extern "C" void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    static auto real = Real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble)>("gluPerspective");
    // The aspect ratio is left out and a near distance below 1 shows as 0: 45, 0.5 and 1000 give
    // "gluPerspective 45 0 1000".
    Note(GlCall("gluPerspective", {Whole(fovy), Whole(zNear), Whole(zFar)}));
    ++insideGlu;
    real(fovy, aspect, zNear, zFar);
    --insideGlu;
}
