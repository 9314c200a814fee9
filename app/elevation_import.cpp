#include "app/elevation_import.h"

#include "app/configuration.h"
#include "app/error_box.h"
#include "app/window_title.h"
#include "media/diagnostics.h"
#include "media/escaped_text.h"
#include "platform/messages.h"
#include "platform/program_start.h"
#include "platform/user_folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How long one look at the importer waits for its output: the window's messages are taken
// between looks.
constexpr int kImporterLookMs = 30;

// The file's name without its folders, for the window's title.
std::string BaseName(const char* path) {
    std::string name = path;
    std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Takes the first whole line from `text` into `line`, without its end: a line feed, after a
// carriage return where Windows' C library writes one. False when `text` holds no whole line.
bool TakeLine(std::string* text, std::string* line) {
    std::size_t end = text->find('\n');
    if (end == std::string::npos) {
        return false;
    }
    *line = text->substr(0, end > 0 && (*text)[end - 1] == '\r' ? end - 1 : end);
    text->erase(0, end + 1);
    return true;
}

// Passes on each whole line the importer wrote from `text`, keeping an unfinished one there.
// A line rewritten in place (the progress line) is passed on as it was last written. The
// importer escapes the outside text it quotes.
void PassOnLines(std::string* text, std::string* lastLine) {
    for (std::string line; TakeLine(text, &line);) {
        std::size_t rewritten = line.find_last_of('\r');
        if (rewritten != std::string::npos) {
            line.erase(0, rewritten + 1);
        }
        if (!line.empty()) {
            WriteDiagnostic("%s", line.c_str());
            *lastLine = line;
        }
    }
}

// Why an elevation model was not imported: for its line on standard error, and for the box,
// under the designed text of an unreadable scene.
struct Refusal {
    std::string cause;
    std::string boxCause;
};

ImportOutcome Refuse(const std::string& cause, const std::string& boxCause, Refusal* refusal) {
    *refusal = Refusal{cause, boxCause};
    return ImportOutcome::Refused;
}

// Whether the user closed the window or asked the program to end.
bool EndWasAsked() {
    WindowMessage message{};
    bool ended = false;
    while (PlatformPeekMessage(&message)) {
        ended = ended || message.kind == MessageKind::Close || message.kind == MessageKind::Quit;
    }
    return ended;
}

// The import itself, for ImportElevationModel.
ImportOutcome RunImporter(const std::string& importer, const char* path, const char* kind,
                          std::string* scenePath, Refusal* refusal) {
    if (importer.empty()) {
        std::string notBeside = std::string(kind) +
                                ", not a scene file, and veltra-import, which imports it, is not "
                                "beside the viewer";
        return Refuse("is " + notBeside +
                          "; with veltra-import installed elsewhere: veltra-import --view " +
                          ShellWord(path),
                      EscapedText(BaseName(path)) + " is " + notBeside + ".", refusal);
    }
    std::string why;
    PlatformProgram* program =
        PlatformStartProgram({importer, "--view", "--print-scene", "--", path}, &why);
    if (program == nullptr) {
        std::string cause = "veltra-import " + why;
        return Refuse("is " + std::string(kind) + ", and " + EscapedText(cause), cause, refusal);
    }
    std::string output;
    std::string errors;
    std::string lastLine;
    int exitCode = 1;
    bool ended = false;
    while (!ended && PlatformReadProgram(program, kImporterLookMs, &output, &errors, &exitCode)) {
        PassOnLines(&errors, &lastLine);
        ended = EndWasAsked();
    }
    PlatformEndProgram(program);
    if (ended) {
        return ImportOutcome::Ended;
    }
    errors += '\n';
    PassOnLines(&errors, &lastLine);
    if (exitCode != 0 || !TakeLine(&output, scenePath)) {
        std::string cause = lastLine.empty()
                                ? "veltra-import ended with exit code " + std::to_string(exitCode)
                                : lastLine;
        return Refuse("is " + std::string(kind) + ", which veltra-import did not import", cause,
                      refusal);
    }
    std::error_code error;
    fs::current_path(fs::path(*scenePath).parent_path(), error);
    if (error) {
        std::string cause = "its import's folder cannot be entered (" + error.message() + ")";
        return Refuse("is " + std::string(kind) + ", and " + EscapedText(cause), cause, refusal);
    }
    return ImportOutcome::Imported;
}

} // namespace

std::string FindImporter() {
    fs::path here = PlatformProgramFolder();
    if (here.empty()) {
        return "";
    }
    std::error_code error;
    for (const char* relative : {VELTRA_IMPORTER_NAME, VELTRA_BUILD_IMPORTER_FROM_VIEWER}) {
        fs::path importer = (here / relative).lexically_normal();
        if (fs::is_regular_file(importer, error)) {
            return importer.string();
        }
    }
    return "";
}

std::string ImportingTitle(const char* path) {
    return "Importing " + EscapedText(BaseName(path)) + "...";
}

ImportOutcome ImportElevationModel(PlatformWindow* window, const std::string& importer,
                                   const char* path, const char* kind, std::string* scenePath) {
    Refusal refusal;
    ImportOutcome outcome = RunImporter(importer, path, kind, scenePath, &refusal);
    PlatformSetWindowTitle(window, kWindowTitle);
    if (outcome == ImportOutcome::Refused) {
        ReportFileProblem("scene file", path, refusal.cause + "; the default scene is shown");
        ShowErrorBox((std::string(kCantReadOptionsMessage) + "\n" + refusal.boxCause).c_str());
    }
    return outcome;
}
