/*
 * Escapes text in one pass: each step copies a plain ASCII byte, copies a whole printable UTF-8
 * character, or escapes a single byte, so malformed input still moves forward. EscapedText and
 * EscapedPath share that pass and differ only in the character they keep, while ShellWord compares
 * the pass's result with its input to choose the quoting.
 */
#include "media/escaped_text.h"

#include "platform/files.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the well-formed UTF-8 character at `at` that is not a control character
// (C1 controls, U+0080 to U+009F, start escape sequences on some terminals), or 0.
std::size_t PrintableCharacterLength(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    unsigned char lead = byte(at);
    // Leads 0x80 to 0xC1 get 0: they are continuation bytes or could only start overlong forms.
    // Leads above 0xF4 would exceed U+10FFFF.
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
                         : lead >= 0xE0               ? (lead <= 0xEF ? 3 : 0)
                         : lead >= 0xC2               ? 2
                                                      : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // starts as 0x2, becomes 0x82, then 0x20AC.
    unsigned codePoint = lead & (0x7F >> length);
    for (std::size_t index = at + 1; index < at + length; ++index) {
        if ((byte(index) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = codePoint << 6 | (byte(index) & 0x3F);
    }
    // Indexed by length, these minimums reject overlong forms: E0 80 80 decodes to 0, below 0x800.
    // The two-byte minimum is 0xA0 rather than 0x80 so that C1 controls are refused as well.
    const unsigned kSmallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < kSmallest[length] || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

void AppendEscape(unsigned char byte, std::string* escaped) {
    switch (byte) {
    case '\\':
        *escaped += "\\\\";
        return;
    case '"':
        *escaped += "\\\"";
        return;
    case '\n':
        *escaped += "\\n";
        return;
    case '\t':
        *escaped += "\\t";
        return;
    case '\r':
        *escaped += "\\r";
        return;
    default:
        // Room for a backslash, an x, two hex digits and the terminating NUL.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        *escaped += hex;
    }
}

// EscapedText, with `kept` (a printable ASCII character or 0 for none) never escaped.
std::string EscapedKeeping(const std::string& text, std::size_t maxBytes, char kept) {
    std::string escaped;
    std::size_t end = text.size() < maxBytes ? text.size() : maxBytes;
    for (std::size_t at = 0; at < end;) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        bool plain = byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"';
        if (plain || (kept != 0 && byte == static_cast<unsigned char>(kept))) {
            escaped += static_cast<char>(byte);
            ++at;
        } else if (std::size_t length = PrintableCharacterLength(text, at)) {
            escaped.append(text, at, length);
            at += length;
        } else {
            AppendEscape(byte, &escaped);
            ++at;
        }
    }
    if (end < text.size()) {
        escaped += "...";
    }
    return escaped;
}

} // namespace

std::string EscapedText(const std::string& text, std::size_t maxBytes) {
    return EscapedKeeping(text, maxBytes, 0);
}

std::string EscapedPath(const std::string& path, std::size_t maxBytes) {
    return EscapedKeeping(path, maxBytes, kPathSeparator);
}

std::string ShellWord(const std::string& text) {
    // Empty text must not count as plain: bare, it would vanish from the command line, so it comes
    // out as ''.
    bool plain = !text.empty();
    for (char character : text) {
        bool alphanumeric = (character >= 'a' && character <= 'z') ||
                            (character >= 'A' && character <= 'Z') ||
                            (character >= '0' && character <= '9');
        plain = plain && (alphanumeric || std::strchr("/._-+,:@%", character) != nullptr);
    }
    if (plain) {
        return text;
    }
    // The limit is the text's own length, so no "..." is added.
    std::string escaped = EscapedText(text, text.size());
    bool quoted = escaped == text;
    std::string word = quoted ? "'" : "$'";
    for (char character : escaped) {
        // Single quotes allow no escapes inside, so a quote closes the word, adds \' and reopens
        // it: it's becomes 'it'\''s'. Within $'...' a plain \' is enough.
        word += character != '\'' ? std::string(1, character) : quoted ? "'\\''" : "\\'";
    }
    return word + "'";
}
