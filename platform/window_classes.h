#pragma once

#include "platform/window.h"

// The registered window classes, shared by both backends: a class name and its procedure.

// The procedure registered under the class name, or null.
WindowProcedure PlatformProcedureOfClass(const char* className);
bool PlatformIsWindowClassRegistered(const char* className);
