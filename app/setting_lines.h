#pragma once

#include <cstdio>
#include <cstring>
#include <string>

// The "name value" lines that options.txt and a scene file may hold after their leading items:
// one setting a line, its name, then its value as the rest of the line.

// Longer lines are not settings; their excess is read and dropped.
constexpr int kMaxSettingLine = 256;

struct SettingLine {
    char name[kMaxSettingLine + 1] = {};
    // The rest of the line after the name, without the white space around it.
    char value[kMaxSettingLine + 1] = {};
    bool tooLong = false;
};

// Reads the next line of `file` into `line`; false at the end of the file with nothing read.
bool ReadSettingLine(std::FILE* file, SettingLine* line);

// The line of `file` that its current position lies on, counted from 1. The position is left
// where it was.
int CurrentLineNumber(std::FILE* file);

// The result of ReadWholeNumber for a number that an int cannot hold.
constexpr int kNumberOutOfRange = -2;

// Reads one whole number of a file's leading items as formatted input does (white space, an
// optional sign, decimal digits), but refuses a number that an int cannot hold instead of
// letting it wrap. Returns 1, 0 when the item is not a number, EOF at the end of the file, or
// kNumberOutOfRange with `why` (when not null) naming the item and the number as the file has
// it, as in "its width 4294967297 is out of range (-2147483648 to 2147483647)". The number is
// read to its last digit in every case.
int ReadWholeNumber(std::FILE* file, const char* item, int* value, std::string* why);

// A whole word that is a finite number; false for anything else.
bool ParseSettingNumber(const char* word, float* number);

// Exactly `count` finite numbers separated by white space; false for anything else.
bool ParseSettingNumbers(const char* text, int count, float* numbers);

// One kind of setting of a file's table: its name, how its value is read into the record
// `Record` (false for a bad value, leaving the record as it was), what a good value looks like,
// for the warning, and, for a file that is also written, how the value is written (empty when
// the record does not give the setting).
template <typename Record> struct SettingKind {
    const char* name;
    bool (*parse)(const char* value, Record* record);
    const char* expected;
    std::string (*format)(const Record& record) = nullptr;
};

// Reads every line of `file` up to its end as a setting of the table `kinds`; the first line
// read is line `firstLine` of the file called `fileName`. Blank lines are passed over. An
// unknown name or a bad value writes a warning naming the file and the line (diagnostics.h)
// and leaves that setting as it was. Returns the settings given, one bit per row of the table;
// where `lines` is not null, lines[row] is the line that gave that row's setting (0: none).
template <typename Record, int count>
unsigned ReadSettingLines(std::FILE* file, int firstLine, const char* fileName,
                          const SettingKind<Record> (&kinds)[count], Record* record,
                          int (*lines)[count] = nullptr);

void WarnUnknownSetting(const char* fileName, int line, const char* name);
void WarnBadSettingValue(const char* fileName, int line, const char* name, const char* expected);
// A setting taken, but changed into one the viewer can use: `correction` says how and why.
void WarnSettingCorrected(const char* fileName, int line, const char* name, const char* correction);

template <typename Record, int count>
unsigned ReadSettingLines(std::FILE* file, int firstLine, const char* fileName,
                          const SettingKind<Record> (&kinds)[count], Record* record,
                          int (*lines)[count]) {
    static_assert(count <= 32, "one bit a setting");
    unsigned given = 0;
    SettingLine line;
    for (int number = firstLine; ReadSettingLine(file, &line); ++number) {
        if (line.name[0] == '\0' && !line.tooLong) {
            continue;
        }
        int found = -1;
        for (int index = 0; index < count && !line.tooLong; ++index) {
            if (std::strcmp(kinds[index].name, line.name) == 0) {
                found = index;
            }
        }
        if (found < 0) {
            WarnUnknownSetting(fileName, number, line.name);
        } else if (kinds[found].parse(line.value, record)) {
            given |= 1u << found;
            if (lines != nullptr) {
                (*lines)[found] = number;
            }
        } else {
            WarnBadSettingValue(fileName, number, kinds[found].name, kinds[found].expected);
        }
    }
    return given;
}
