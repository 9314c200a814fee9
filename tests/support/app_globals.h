#pragma once

// Puts back every piece of process-wide state the program keeps, as a fresh process has it:
// the application record (with all the run's own state: the renderers, the mouse hold), the
// scene path of the command line, the terrain, the view's globals (ResetViewGlobals) and the
// texture manager's name table. A test that uses any of them calls it first, so that no test
// depends on what the tests before it left there; it makes no OpenGL call, so it may run with
// or without a current context. The platform script is reset apart (ResetPlatformScript).
void ResetAppGlobals();
