#pragma once

#include "app/setting_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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

// One setting of a file's table: its row (setting_table.h), how its value is read into the
// record `Record` (false for a bad value, leaving the record as it was) and how the value is
// written (empty when the record does not give the setting).
template <typename Record> struct SettingKind {
    const SettingRow* row;
    bool (*parse)(const char* value, Record* record);
    std::string (*format)(const Record& record);
};

template <typename Member> struct MemberOf;
template <typename Record, typename Value> struct MemberOf<Value Record::*> {
    using RecordType = Record;
};

// The setting of `row` as the record's `field` holds it, read and written as the row's kind.
template <const SettingRow& row, auto field>
constexpr SettingKind<typename MemberOf<decltype(field)>::RecordType> SettingOf() {
    using Record = typename MemberOf<decltype(field)>::RecordType;
    return {&row,
            [](const char* value, Record* record) {
                return ParseSettingValue(row, value, &(record->*field));
            },
            [](const Record& record) { return FormatSettingValue(row, record.*field); }};
}

// Whether the table `kinds` has a setting for exactly the rows of kViewerSettings that name
// the file `file` (a SettingFiles bit), each once.
template <typename Record, int count>
constexpr bool ListsTheRowsOf(unsigned file, const SettingKind<Record> (&kinds)[count]) {
    int rows = 0;
    for (const SettingRow* row : kViewerSettings) {
        int found = 0;
        for (const SettingKind<Record>& kind : kinds) {
            found += std::string_view(kind.row->name) == row->name ? 1 : 0;
        }
        bool named = (row->files & file) != 0;
        if (found != (named ? 1 : 0)) {
            return false;
        }
        rows += found;
    }
    return rows == count;
}

// The place of `row` in the table `kinds`, -1 when it has none. (Rows are told apart by name:
// a constant expression may not compare the addresses of two rows.)
template <typename Record, int count>
constexpr int RowIndex(const SettingKind<Record> (&kinds)[count], const SettingRow& row) {
    for (int index = 0; index < count; ++index) {
        if (std::string_view(kinds[index].row->name) == row.name) {
            return index;
        }
    }
    return -1;
}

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
void WarnBadSettingValue(const char* fileName, int line, const SettingRow& row);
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
            if (std::strcmp(kinds[index].row->name, line.name) == 0) {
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
            WarnBadSettingValue(fileName, number, *kinds[found].row);
        }
    }
    return given;
}
