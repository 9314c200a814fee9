#pragma once

// The OpenGL 1.1 and GLU headers, included the way each system wants them. Every file that
// calls GL or GLU includes this header instead of <GL/gl.h> and <GL/glu.h>.
//
// Windows' headers declare the GL functions with the calling convention and the import
// attribute that <windows.h> defines. Those words are defined here when <windows.h> has not
// been included, and so is the convention of GLU's callbacks, so that the code above the platform
// layer does not take in the whole of the system's header and its macros.
#if defined(_WIN32)
#if !defined(APIENTRY)
#define APIENTRY __stdcall
#define VELTRA_DEFINED_APIENTRY
#endif
#if !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#define VELTRA_DEFINED_WINGDIAPI
#endif
#if !defined(CALLBACK)
#define CALLBACK __stdcall
#define VELTRA_DEFINED_CALLBACK
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#if defined(VELTRA_DEFINED_APIENTRY)
#undef APIENTRY
#undef VELTRA_DEFINED_APIENTRY
#endif
#if defined(VELTRA_DEFINED_WINGDIAPI)
#undef WINGDIAPI
#undef VELTRA_DEFINED_WINGDIAPI
#endif
#if defined(VELTRA_DEFINED_CALLBACK)
#undef CALLBACK
#undef VELTRA_DEFINED_CALLBACK
#endif
