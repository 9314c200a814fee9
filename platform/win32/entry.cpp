#include "platform/entry.h"
#include "platform/win32/error_output.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_window.h"

#include <string>

namespace {

// The text after the program's name and the blanks that follow it. The name is quoted when its
// path holds a blank, and then ends at the closing quote; otherwise at the first blank.
std::wstring AfterProgramName(const wchar_t* commandLine) {
    const wchar_t* at = commandLine;
    if (*at == L'"') {
        ++at;
        while (*at != L'\0' && *at != L'"') {
            ++at;
        }
        if (*at == L'"') {
            ++at;
        }
    } else {
        while (*at != L'\0' && *at != L' ' && *at != L'\t') {
            ++at;
        }
    }
    while (*at == L' ' || *at == L'\t') {
        ++at;
    }
    return at;
}

// Explorer, a drop on the program and a shortcut quote a path that holds a blank; a command line
// that is one such quoted path names the file inside the quotes. Anything else is kept as it
// is, quotes included.
std::wstring WithoutQuotesOfOnePath(std::wstring text) {
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) {
        text.pop_back();
    }
    bool onePath = text.size() >= 2 && text.front() == L'"' && text.back() == L'"' &&
                   text.find(L'"', 1) == text.size() - 1;
    return onePath ? text.substr(1, text.size() - 2) : text;
}

} // namespace

// The system's entry point of a Windows program. The command line is read wide, so that a path
// in any script reaches the program whole, and handed on as UTF-8. The previous instance and
// the show command play no part: the window is always shown normally.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    KeepProgramInstance(instance);
    SendStandardErrorToTheDebuggerWithoutOne();
    std::string commandLine = Utf8Of(WithoutQuotesOfOnePath(AfterProgramName(GetCommandLineW())));
    return ProgramMain(commandLine.c_str());
}
