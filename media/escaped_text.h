#pragma once

#include <string>

// Text that came from outside the program (file names, file contents), made safe to echo on a
// terminal: printable ASCII and well-formed UTF-8 characters stay as they are; a backslash, a
// double quote, control characters (terminal escape sequences among them) and bytes that are
// not well-formed UTF-8 are written as C escapes (\\, \", \n, \t, \r, \xNN). At most
// `maxBytes` bytes of `text` are echoed; a longer text ends in "...".
std::string EscapedText(const std::string& text, std::size_t maxBytes = 300);

// A path escaped as EscapedText escapes it, except that the system's separator (a backslash
// on Windows) stays as it is, written once: a Windows path reads as the system writes it.
std::string EscapedPath(const std::string& path, std::size_t maxBytes = 300);

// `text` as one shell word that a shell reads back as `text` when the line it is in is pasted,
// and that is as safe to echo as EscapedText: bare when it holds only characters the shell
// leaves alone, in single quotes when it echoes as it is, and otherwise in $'...' (bash, zsh and
// ksh), whose escapes are those of EscapedText with a single quote as \'. Never cut short.
std::string ShellWord(const std::string& text);
