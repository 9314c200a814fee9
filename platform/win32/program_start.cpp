/*
 * Starts other programs on Windows and hands back what comes of them. One path runs a program in
 * place of this one, waits for it and ends with its exit code. The other starts it hidden with its
 * output and errors on pipes, which the caller polls with PlatformReadProgram until that returns
 * false and then releases with PlatformEndProgram. Both build their command line through the same
 * quoting, since CreateProcessW takes one string and not a list of arguments.
 */
#include "platform/program_start.h"

#include "platform/win32/system_error_words.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

// The text in the program's narrow code page as wide characters.
std::wstring Wide(const std::string& text) {
    // The -1 makes the count include the terminating null: "abc" gives 4, so the string gets 3
    // characters. Empty text gives 1 and a failed conversion 0, and both end as an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) {
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    }
    return wide;
}

// One argument as CommandLineToArgvW and the C run-time read it back: quoted when it holds a
// space, a tab or a quote or is empty, its quotes escaped and the backslashes before a quote
// doubled.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they matter. Before a
        // quote, 1 backslash becomes 3: two that read back as one, and one that escapes the quote.
        // Before any other character they stay as they are.
        quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += character;
    }
    // The closing quote follows directly, so trailing backslashes are doubled too; otherwise the
    // last one would escape that quote and the next argument would run into this one.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The arguments as one command line, each quoted.
std::wstring CommandLineOf(const std::vector<std::string>& arguments) {
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        // An empty argument still adds its two quotes, so an empty command line here means that no
        // argument has been added yet.
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Wide(argument));
    }
    return commandLine;
}

} // namespace

// Returns only when the program cannot be started, with the reason in `why`; otherwise this
// process ends here with the program's exit code.
void PlatformBecomeProgram(const std::string& folder, const std::vector<std::string>& arguments,
                           std::string* why) {
    std::wstring commandLine = CommandLineOf(arguments);
    std::wstring workingFolder = Wide(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // With no application name given, the system takes the program from the command line's first
    // argument and searches for it, the PATH included. The call may write into the command line,
    // so it needs a buffer that can be changed.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.c_str(), &startup, &started)) {
        *why = "cannot be started (" + PosixWordsFor(GetLastError()) + ")";
        return;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hProcess);
    ExitProcess(exitCode);
}

bool PlatformIsErrorOutputSeen() {
    return GetConsoleWindow() != nullptr || _isatty(_fileno(stderr)) != 0;
}

struct PlatformProgram {
    // Null once PlatformReadProgram has taken the exit code, which tells PlatformEndProgram that
    // there is nothing left to stop.
    HANDLE process = nullptr;
    // The reading ends of the output's and the errors' pipes; null once each has ended.
    HANDLE output = nullptr;
    HANDLE errors = nullptr;
};

namespace {

// A pipe whose writing end the started program inherits and whose reading end stays here.
bool MakePipe(HANDLE* reading, HANDLE* writing) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(reading, writing, &inherited, 0)) {
        return false;
    }
    // Both ends are made inheritable, so the reading end is taken out again and the started
    // program holds no copy of it.
    SetHandleInformation(*reading, HANDLE_FLAG_INHERIT, 0);
    return true;
}

void CloseIfOpen(HANDLE* handle) {
    if (*handle != nullptr) {
        CloseHandle(*handle);
        *handle = nullptr;
    }
}

// Reads what waits in `pipe` into `text`; the pipe is closed and set to null at its end.
void ReadPipe(HANDLE* pipe, std::string* text) {
    char buffer[4096];
    for (;;) {
        DWORD waiting = 0;
        // ReadFile would block on an empty pipe, so it is called only when bytes are waiting. With
        // 10000 waiting, the loop takes 4096, 4096 and 1808, then finds none and returns.
        if (!PeekNamedPipe(*pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            CloseIfOpen(pipe);
            return;
        }
        DWORD count = 0;
        if (waiting == 0 || !ReadFile(*pipe, buffer, sizeof buffer, &count, nullptr) ||
            count == 0) {
            return;
        }
        text->append(buffer, count);
    }
}

} // namespace

// Needs at least one argument, the program itself. The result belongs to the caller until
// PlatformEndProgram deletes it.
PlatformProgram* PlatformStartProgram(const std::vector<std::string>& arguments, std::string* why) {
    HANDLE output[2] = {};
    HANDLE errors[2] = {};
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // Standard input is the null device, so a program that reads it meets the end of input at once
    // and does not wait.
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
    if (nothing == INVALID_HANDLE_VALUE || !MakePipe(&output[0], &output[1]) ||
        !MakePipe(&errors[0], &errors[1])) {
        *why = "cannot be started (" + PosixWordsFor(GetLastError()) + ")";
        // Handles that were not made are still null, so only the ones opened before the failure
        // are closed.
        for (HANDLE* handle : {&output[0], &output[1], &errors[0], &errors[1]}) {
            CloseIfOpen(handle);
        }
        if (nothing != INVALID_HANDLE_VALUE) {
            CloseHandle(nothing);
        }
        return nullptr;
    }
    std::wstring commandLine = CommandLineOf(arguments);
    std::wstring program = Wide(arguments[0]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = output[1];
    startup.hStdError = errors[1];
    PROCESS_INFORMATION started{};
    BOOL made = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // Kept before the handles are closed, as those calls may change the last error.
    DWORD error = GetLastError();
    CloseHandle(nothing);
    // The started program has its own copies of the writing ends. While this process kept one
    // open, the pipe would never report its end.
    CloseHandle(output[1]);
    CloseHandle(errors[1]);
    if (!made) {
        *why = "cannot be started (" + PosixWordsFor(error) + ")";
        CloseHandle(output[0]);
        CloseHandle(errors[0]);
        return nullptr;
    }
    CloseHandle(started.hThread);
    return new PlatformProgram{started.hProcess, output[0], errors[0]};
}

bool PlatformReadProgram(PlatformProgram* program, int waitMs, std::string* output,
                         std::string* errors, int* exitCode) {
    std::size_t before = output->size() + errors->size();
    bool ended = WaitForSingleObject(program->process, 0) == WAIT_OBJECT_0;
    for (HANDLE* pipe : {&program->output, &program->errors}) {
        if (*pipe != nullptr) {
            ReadPipe(pipe, pipe == &program->output ? output : errors);
        }
    }
    // A program can close its outputs before it ends, so the exit code is given only when the
    // process has ended and both pipes are null.
    if (!ended || program->output != nullptr || program->errors != nullptr) {
        // Windows has no wait for a pipe's bytes; the program's end is waited for instead.
        if (output->size() + errors->size() == before) {
            // Waits only when this call brought no new text, and less than `waitMs` if the program
            // ends sooner.
            WaitForSingleObject(program->process, static_cast<DWORD>(waitMs));
        }
        return true;
    }
    DWORD code = 1;
    GetExitCodeProcess(program->process, &code);
    // After this the handle is null, so PlatformReadProgram must not be called again for this
    // program.
    CloseIfOpen(&program->process);
    *exitCode = static_cast<int>(code);
    return false;
}

void PlatformEndProgram(PlatformProgram* program) {
    if (program->process != nullptr) {
        TerminateProcess(program->process, 1);
        // TerminateProcess only asks for the end; the wait makes sure the program is gone on
        // return.
        WaitForSingleObject(program->process, INFINITE);
    }
    CloseIfOpen(&program->process);
    CloseIfOpen(&program->output);
    CloseIfOpen(&program->errors);
    delete program;
}
