#pragma once

#include <string>

// The program's text is UTF-8 throughout; the system's wide-character calls take and give
// UTF-16, so that a path in any script (Cyrillic folder names among them) reaches the file
// system as it is, whatever the ANSI code page.

// `text` (UTF-8) as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideOf(const std::string& text);

// `text` (UTF-16) as UTF-8.
std::string Utf8Of(const std::wstring& text);
