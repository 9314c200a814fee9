#pragma once

#include "platform/window.h"

#include <windows.h>

#include <string>

// A Win32 main window: its class name, its handle and the device context kept for the whole
// run, as the rendering context draws through it.
struct PlatformWindow {
    std::string className;
    HWND handle;
    HDC deviceContext;
};

// The program's instance handle, which WinMain is given; window classes and windows belong to
// it.
HINSTANCE ProgramInstance();
void KeepProgramInstance(HINSTANCE instance);

// The window procedure of every class the program registers: turns the system's messages into
// the window's messages and leaves them for BackendTakeMessage.
LRESULT CALLBACK TranslateWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// The window being made, while CreateWindowExA sends it its first messages, then the open
// ones.
PlatformWindow* WindowOfHandle(HWND handle);
PlatformWindow* FirstOpenWindow();
PlatformWindow* AddOpenWindow(const char* className);

// The key that acts once per press that the virtual-key code stands for (keys.cpp), or None.
PressedKey PressedKeyOf(WPARAM virtualKey);
