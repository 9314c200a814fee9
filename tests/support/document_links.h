#pragma once

#include <string>
#include <vector>

// The targets of the links and pictures of a Markdown text, `[text](target)` and
// `![text](target)`, that name a file: addresses with a scheme (`https:`, `mailto:`) and links to
// an anchor of the same page are left out, as are the anchor and the title after a target, and
// the fenced code blocks.
std::vector<std::string> LocalLinkTargets(const std::string& markdown);

// What the links of one Markdown file lead to, relative to the file's own folder.
struct DocumentLinks {
    bool read = false;                // whether the file was read and had any text
    std::vector<std::string> targets; // its local link targets, in order
    std::vector<std::string> missing; // those that name no file or folder
};
DocumentLinks CheckDocumentLinks(const std::string& path);
