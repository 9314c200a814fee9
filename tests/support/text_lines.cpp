/*
 * Cuts text at '\n' only, so a '\r' before it stays in the line.
 */
#include "tests/support/text_lines.h"

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    // "a\nb" and "a\nb\n" both give two lines; empty text gives none.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::vector<std::string> FirstLinesOf(const std::vector<std::string>& texts) {
    std::vector<std::string> firsts;
    for (const std::string& text : texts) {
        // Without a newline the whole text is taken.
        firsts.push_back(text.substr(0, text.find('\n')));
    }
    return firsts;
}
