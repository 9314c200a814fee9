#include "media/diagnostics.h"

#include "tests/support/captured_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line is the prefix and the filled-in format, whatever its length; a format with nothing
// to fill in is the line as it stands.
TEST(Diagnostics, EveryLineIsThePrefixAndTheFormattedText) {
    CapturedDiagnostics diagnostics;
    const std::string longWord(5000, 'x');
    WriteDiagnostic("the window cannot be made: %s", "no display");
    WriteDiagnostic("%d x %d pixels at %d bits", 701, 503, 24);
    WriteDiagnostic("%s", longWord.c_str());
    WriteDiagnostic("100%% done");
    WriteDiagnostic("%s", "");
    const std::vector<std::string> expected = {
        "veltra: the window cannot be made: no display", "veltra: 701 x 503 pixels at 24 bits",
        "veltra: " + longWord, "veltra: 100% done", "veltra: "};
    EXPECT_EQ(diagnostics.Lines(), expected);
}

// A file's path comes from outside: control characters, quotes and stray bytes reach no
// terminal as they are; the cause is the caller's own text.
TEST(Diagnostics, AFileProblemEscapesThePath) {
    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"Terrain.raw", "veltra: heightmap \"Terrain.raw\": does not exist"},
        {"H\xc3\xb6he.raw", "veltra: heightmap \"H\xc3\xb6he.raw\": does not exist"},
        {"\x1b[2J\"\xff.raw", "veltra: heightmap \"\\x1b[2J\\\"\\xff.raw\": does not exist"},
        {"two\nlines.raw", "veltra: heightmap \"two\\nlines.raw\": does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedDiagnostics diagnostics;
        ReportFileProblem("heightmap", c.path, "does not exist");
        ASSERT_EQ(diagnostics.Lines().size(), 1u);
        EXPECT_EQ(diagnostics.Lines()[0], c.line);
    }
}

std::vector<std::string>* outerLines = nullptr;

void KeepInOuter(const char* line) {
    outerLines->push_back(line);
}

// Setting a destination gives back the one it replaces, so that a capture inside another
// hands the lines back to the outer one when it ends; null goes back to standard error.
TEST(Diagnostics, TheDestinationCanBeSetAndPutBack) {
    std::vector<std::string> outer;
    outerLines = &outer;
    DiagnosticsDestination before = SetDiagnosticsDestination(KeepInOuter);
    WriteDiagnostic("one");
    {
        CapturedDiagnostics middle;
        {
            CapturedDiagnostics inner;
            WriteDiagnostic("two");
            EXPECT_EQ(inner.Lines(), std::vector<std::string>{"veltra: two"});
        }
        WriteDiagnostic("two and a half");
        EXPECT_EQ(middle.Lines(), std::vector<std::string>{"veltra: two and a half"});
    }
    WriteDiagnostic("three");
    EXPECT_EQ(SetDiagnosticsDestination(before), KeepInOuter);
    EXPECT_EQ(outer, (std::vector<std::string>{"veltra: one", "veltra: three"}));

    DiagnosticsDestination current = SetDiagnosticsDestination(nullptr);
    testing::internal::CaptureStderr();
    WriteDiagnostic("to standard error, %s", "whole");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "veltra: to standard error, whole\n");
    SetDiagnosticsDestination(current);
}

} // namespace
