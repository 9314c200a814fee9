#pragma once

#include <string>
#include <vector>

// The lines of `text` (what a program wrote to standard error, say) without their line ends;
// a last line without one counts too.
std::vector<std::string> LinesOf(const std::string& text);

// The first line of each text: a box's designed text, above the cause that follows it.
std::vector<std::string> FirstLinesOf(const std::vector<std::string>& texts);
