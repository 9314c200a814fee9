/*
 * Checks two ways of making untrusted text printable, comparing each result with an exact expected
 * string. EscapedText is run first without a limit argument, over rows of input and output, then
 * with explicit limits; ShellWord gets a table of its own. The functions are called with nothing
 * but their arguments, so rows can be added or reordered freely.
 */
#include "media/escaped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whatever bytes a name holds, what is echoed holds no control character and no byte that is
// not well-formed UTF-8, and it reads back as what the name held.
TEST(EscapedText, LeavesPrintableTextAndEscapesEverythingElse) {
    struct Case {
        const char* what;
        // A std::string, because the NUL row needs its explicit length of 4: built from the bare
        // literal it would end after "a".
        std::string text;
        std::string escaped;
    };
    // The CSI row splits its literals after \x9b because a hex escape takes every hex digit that
    // follows, and would swallow the "31".
    const std::vector<Case> cases = {
        {"plain ASCII", "Valley.raw", "Valley.raw"},
        {"blanks stay", "my map.raw", "my map.raw"},
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"line end, tab, carriage return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"a terminal escape sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"a title-setting sequence and a bell", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"UTF-8 letters stay", "H\xc3\xb6he \xe2\x82\xac \xf0\x9f\x98\x80",
         "H\xc3\xb6he \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a C1 control (CSI) in UTF-8",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b"
         "31m"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut by the end", "ok\xe2\x82", "ok\\xe2\\x82"},
        {"Latin-1 bytes", "\xe9t\xe9", "\\xe9t\\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EscapedText(c.text), c.escaped);
    }
}

TEST(EscapedText, CutsLongTextAndSaysSo) {
    EXPECT_EQ(EscapedText(std::string(10, 'n'), 10), std::string(10, 'n'));
    EXPECT_EQ(EscapedText(std::string(11, 'n'), 10), std::string(10, 'n') + "...");
    // The limit counts input, not output: three escapes of four characters each make 12 before the
    // dots.
    EXPECT_EQ(EscapedText(std::string(1000, '\x1b'), 3), "\\x1b\\x1b\\x1b...");
}

// A shell word: bare, in single quotes, or in $'...' with EscapedText's escapes, never cut.
TEST(ShellWord, QuotesOnlyWhatNeedsItAndEscapesWhatMustNotEcho) {
    struct Case {
        const char* what;
        std::string text;
        std::string word;
    };
    // A single-quoted word can't hold a single quote, so "it's" closes the quotes, adds \' and
    // opens them again.
    const Case cases[] = {
        {"plain", "/home/me/elev-1.tif", "/home/me/elev-1.tif"},
        {"empty", "", "''"},
        {"a blank", "my terrain", "'my terrain'"},
        {"a single quote", "it's", "'it'\\''s'"},
        {"a double quote", "a\"b", "$'a\\\"b'"},
        {"a title-setting sequence", "x\x1b]0;owned\x07", "$'x\\x1b]0;owned\\x07'"},
        {"a sequence and a single quote", "it's\n", "$'it\\'s\\n'"},
        {"long", std::string(400, 'a') + " ", "'" + std::string(400, 'a') + " '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShellWord(c.text), c.word);
    }
}

} // namespace
