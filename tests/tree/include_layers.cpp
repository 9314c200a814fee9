/*
 * Checks the program's folders against one table of layer rules and words what it finds.
 * CheckIncludeLayers takes the rules one at a time, gathers the folder's sources and hands each to
 * CheckFile, which turns every quoted include into a path from the root and tests it against the
 * folder's rule. Violations and the count of includes gather in one result passed down by pointer.
 * Describe looks the folder up in the same table, so its message lists the entries the check used.
 */
#include "tests/tree/include_layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

namespace {

// A program folder and what its files may include: a prefix ending in '/' allows a folder, any
// other entry one header.
struct LayerRule {
    const char* folder;
    // The folder's own prefix has to be listed too, as nothing is allowed implicitly. Entries must
    // not be empty, since IsAllowed looks at their last character.
    std::vector<std::string> mayInclude;
};

const std::vector<LayerRule>& LayerRules() {
    static const std::vector<LayerRule> rules = {
        {"platform", {"platform/"}},
        {"view", {"view/", "platform/"}},
        {"media", {"media/", "platform/gl.h", "platform/files.h", "platform/http_transport.h"}},
        {"terrain", {"terrain/", "media/", "view/", "platform/"}},
        {"app", {"app/", "terrain/", "media/", "view/", "platform/"}},
    };
    return rules;
}

bool IsSourceFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

// The folders at the root of the tree, the layers' and the others'.
bool IsRootFolder(const fs::path& root, const std::string& name) {
    static const char* const kKnown[] = {"app",   "view",  "terrain", "media", "platform",
                                         "tools", "tests", "bench",   "fuzz"};
    // Both would pass the directory test below, and "../terrain/terrain.h" would then be taken
    // from the root instead of from the including file's folder.
    if (name == "." || name == "..") {
        return false;
    }
    // The fixed names count even where the tree under `root` lacks that folder, so an include of
    // an absent layer is still judged by its layer.
    return std::find(std::begin(kKnown), std::end(kKnown), name) != std::end(kKnown) ||
           fs::is_directory(root / name);
}

// The included file relative to the root: the tree names headers from the root
// ("platform/gl.h"); a name that does not start with one of the root's folders is taken
// relative to the including file's folder, as the compiler finds it.
std::string ResolvedHeader(const fs::path& root, const fs::path& file, const std::string& header) {
    fs::path named(header);
    if (!named.empty() && IsRootFolder(root, named.begin()->string())) {
        return named.lexically_normal().generic_string();
    }
    // Works on the text of the paths alone, so the header need not exist: "../terrain/terrain.h"
    // in view/camera.cpp gives "terrain/terrain.h", and a plain "camera.h" there gives
    // "view/camera.h".
    return (file.parent_path() / named)
        .lexically_normal()
        .lexically_relative(root)
        .generic_string();
}

bool IsAllowed(const LayerRule& rule, const std::string& header) {
    return std::any_of(
        rule.mayInclude.begin(), rule.mayInclude.end(), [&](const std::string& allowed) {
            return allowed.back() == '/' ? header.rfind(allowed, 0) == 0 : header == allowed;
        });
}

void CheckFile(const fs::path& root, const fs::path& file, const LayerRule& rule,
               IncludeLayerCheck* check) {
    // Anchored to the start of the line, so an include behind // is passed over, as are those in
    // angle brackets.
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) {
            continue;
        }
        ++check->includesRead;
        if (!IsAllowed(rule, ResolvedHeader(root, file, match[1]))) {
            check->violations.push_back(
                {fs::path(file).lexically_relative(root).generic_string(), number, match[1]});
        }
    }
}

} // namespace

IncludeLayerCheck CheckIncludeLayers(const std::string& root) {
    IncludeLayerCheck check;
    // Normalised because ResolvedHeader normalises the file's path before taking it relative to
    // this root; the two must be spelt alike.
    const fs::path rootPath = fs::path(root).lexically_normal();
    for (const LayerRule& rule : LayerRules()) {
        const fs::path folder = rootPath / rule.folder;
        if (!fs::is_directory(folder)) {
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && IsSourceFile(entry.path())) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            CheckFile(rootPath, file, rule, &check);
        }
    }
    // The rules are not in alphabetical order, so sorting the files within each folder does not
    // order the whole list.
    std::sort(check.violations.begin(), check.violations.end(),
              [](const IncludeViolation& a, const IncludeViolation& b) {
                  return a.file != b.file ? a.file < b.file : a.line < b.line;
              });
    return check;
}

std::string Describe(const IncludeViolation& violation) {
    std::string folder = violation.file.substr(0, violation.file.find('/'));
    std::string allowed;
    for (const LayerRule& rule : LayerRules()) {
        if (folder == rule.folder) {
            for (const std::string& entry : rule.mayInclude) {
                allowed += (allowed.empty() ? "" : ", ") + entry;
            }
        }
    }
    return violation.file + ":" + std::to_string(violation.line) + ": #include \"" +
           violation.header + "\" reaches above " + folder + "/ (it may include " + allowed + ")";
}
