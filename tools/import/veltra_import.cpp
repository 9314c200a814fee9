#include "app/command_line.h"
#include "media/escaped_text.h"
#include "platform/program_start.h"
#include "tools/import/import_options.h"
#include "tools/import/import_summary.h"
#include "tools/import/importer.h"
#include "tools/import/progress_line.h"
#include "tools/import/scene_folder.h"
#include "tools/import/test_pause.h"
#include "tools/import/view_cache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// veltra-import FILE [options]: turns an elevation model into a scene for the viewer;
// veltra-import --view FILE [options] imports it into the cache and shows it. The work is the
// importer's (importer.h); this program reads the command line, shows what the importer tells
// and chooses the exit code.

namespace {

// Whether a refusal is shown in the viewer's error box as well as on standard error: with
// --view where standard error reaches nobody, as from the desktop's "Open with", unless the
// viewer itself started the import (--print-scene) and shows the refusal in its own box.
bool refusalInBox = false;

// The subject is a name from outside (a file, a folder); the reason escapes what it quotes.
// With refusalInBox this process becomes the viewer showing the line in its box, once: a
// viewer that cannot be started is said on standard error alone.
int Fail(const std::string& subject, const std::string& reason) {
    std::string line = "veltra-import: " + EscapedText(subject) + ": " + reason;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (refusalInBox) {
        refusalInBox = false;
        std::fflush(stdout);
        std::string why;
        PlatformBecomeProgram(".", {FindViewerProgram(), kErrorBoxOption, line}, &why);
    }
    return 1;
}

// One import with its progress line, its warnings and its summary, or its refusal. Returns the
// exit code: 0 after the summary, 1 after the one-line refusal. With --print-scene the summary
// goes to standard error, and the caller prints the scene file's path; `scenePath` is set to it.
int RunImport(const ImportOptions& options, std::string* scenePath) {
    ProgressLine progress;
    ImportResult result = Import(options, ProgressLine::ShowOn, &progress);
    progress.Finish();
    for (const std::string& warning : result.warnings) {
        std::fprintf(stderr, "veltra-import: %s\n", warning.c_str());
    }
    if (!result.imported) {
        return Fail(result.refusal.subject, result.refusal.reason);
    }
    PauseForTests("reporting");
    PrintSummary(options.printScene ? stderr : stdout, result);
    *scenePath = result.scenePath;
    return 0;
}

// Imports into the cache folder unless the import there is current, then replaces this process
// with the viewer started in that folder on the scene; with --print-scene, prints the scene
// file's path instead (the summary and the re-use going to standard error), for the viewer that
// imports a file it was given. Returns the exit code: 1 on failure.
int ViewInCache(ImportOptions options) {
    std::string reason;
    std::string folder = ViewCacheFolder(options, &reason);
    if (folder.empty()) {
        return Fail(options.input, reason);
    }
    std::string stamp = ImportStamp(options, &reason);
    if (stamp.empty()) {
        return Fail(options.input, reason);
    }
    options.outputFolder = folder;
    std::FILE* report = options.printScene ? stderr : stdout;
    if (IsImportCurrent(folder, options, stamp)) {
        std::fprintf(report, "Re-using the import of %s in %s\n",
                     EscapedText(options.input).c_str(), EscapedText(folder).c_str());
    } else {
        std::string written;
        int imported = RunImport(options, &written);
        if (imported != 0) {
            return imported;
        }
        if (!WriteImportStamp(folder, options, stamp)) {
            std::fprintf(stderr,
                         "veltra-import: %s: cannot record the import; the next --view "
                         "imports again\n",
                         EscapedText(folder).c_str());
        }
    }
    std::string scene = options.name + ".scene";
    if (options.printScene) {
        // The path is read back as it is: the cache folder is the user's own and the scene's
        // name a safe one (SafeName), so nothing from outside the program is in it.
        std::printf("%s/%s\n", folder.c_str(), scene.c_str());
        return 0;
    }
    std::fflush(stdout);
    std::string viewer = FindViewerProgram();
    std::string why;
    PlatformBecomeProgram(folder, {viewer, scene}, &why);
    return Fail(viewer, why);
}

} // namespace

int main(int argc, char** argv) {
    // Run with nothing, as a first try, the tool says how it is used.
    if (argc < 2) {
        std::fputs(ImportUsage().c_str(), stdout);
        return 0;
    }
    ImportOptions options;
    std::string reason;
    if (!ParseImportOptions(argc - 1, argv + 1, &options, &reason)) {
        std::fprintf(stderr, "veltra-import: %s\n", reason.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(ImportUsage().c_str(), stdout);
        return 0;
    }
    if (options.view) {
        refusalInBox = !options.printScene && !PlatformIsErrorOutputSeen();
        return ViewInCache(options);
    }
    std::string scenePath;
    int imported = RunImport(options, &scenePath);
    if (imported == 0 && options.printScene) {
        std::printf("%s\n", EscapedText(scenePath, scenePath.size()).c_str());
    }
    return imported;
}
