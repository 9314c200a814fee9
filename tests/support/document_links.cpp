#include "tests/support/document_links.h"

#include "tests/support/file_contents.h"
#include "tests/support/text_lines.h"

#include <filesystem>

namespace {

bool IsFence(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    return start != std::string::npos && line.compare(start, 3, "```") == 0;
}

// The target of the link whose "](" starts at `open`: up to the closing parenthesis, less a
// title after a space.
std::string TargetAt(const std::string& line, size_t open) {
    size_t start = open + 2;
    size_t end = line.find_first_of(" )", start);
    return line.substr(start, end == std::string::npos ? end : end - start);
}

// A target with a scheme (a colon before any slash) or only an anchor leads off the tree.
bool LeadsIntoTheTree(const std::string& target) {
    if (target.empty() || target[0] == '#') {
        return false;
    }
    size_t colon = target.find(':');
    return colon == std::string::npos || target.find('/') < colon;
}

} // namespace

std::vector<std::string> LocalLinkTargets(const std::string& markdown) {
    std::vector<std::string> targets;
    bool inFence = false;
    for (const std::string& line : LinesOf(markdown)) {
        if (IsFence(line)) {
            inFence = !inFence;
            continue;
        }
        if (inFence) {
            continue;
        }
        for (size_t open = line.find("]("); open != std::string::npos;
             open = line.find("](", open + 2)) {
            std::string target = TargetAt(line, open);
            if (LeadsIntoTheTree(target)) {
                targets.push_back(target.substr(0, target.find('#')));
            }
        }
    }
    return targets;
}

DocumentLinks CheckDocumentLinks(const std::string& path) {
    DocumentLinks links;
    std::string text = FileContents(path);
    links.read = !text.empty();
    links.targets = LocalLinkTargets(text);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (const std::string& target : links.targets) {
        if (!std::filesystem::exists(folder / target)) {
            links.missing.push_back(target);
        }
    }
    return links;
}
