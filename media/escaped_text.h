#pragma once

#include <string>

// Text that came from outside the program (file names, file contents), made safe to echo on a
// terminal: printable ASCII and well-formed UTF-8 characters stay as they are; a backslash, a
// double quote, control characters (terminal escape sequences among them) and bytes that are
// not well-formed UTF-8 are written as C escapes (\\, \", \n, \t, \r, \xNN). At most
// `maxBytes` bytes of `text` are echoed; a longer text ends in "...".
std::string EscapedText(const std::string& text, std::size_t maxBytes = 300);
