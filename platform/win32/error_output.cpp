#include "platform/win32/error_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool HasStandardError() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Reads what is written to standard error and hands each whole line to the debugger output,
// until the program ends.
DWORD WINAPI ForwardLines(void* readEnd) {
    std::string pending;
    char bytes[512];
    DWORD count = 0;
    while (ReadFile(static_cast<HANDLE>(readEnd), bytes, sizeof bytes, &count, nullptr) != 0 &&
           count > 0) {
        pending.append(bytes, count);
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            OutputDebugStringA(pending.substr(0, end + 1).c_str());
            pending.erase(0, end + 1);
        }
    }
    return 0;
}

} // namespace

// The C run-time's stderr is reopened on the write end of a pipe, unbuffered, so that a line
// reaches the reader as soon as it is written.
void SendStandardErrorToTheDebuggerWithoutOne() {
    if (HasStandardError()) {
        return;
    }
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (CreatePipe(&readEnd, &writeEnd, nullptr, 0) == 0) {
        return;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
    if (descriptor < 0 || std::freopen("NUL", "w", stderr) == nullptr ||
        _dup2(descriptor, _fileno(stderr)) != 0) {
        CloseHandle(readEnd);
        return;
    }
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
    HANDLE forwarder = CreateThread(nullptr, 0, ForwardLines, readEnd, 0, nullptr);
    if (forwarder != nullptr) {
        CloseHandle(forwarder);
    }
}
