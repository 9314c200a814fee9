/*
 * Turns the text of a settings file into numbers, names and values, and words the warnings about
 * lines that cannot be used. ReadWholeNumber takes leading items one at a time; the loop of
 * ReadSettingLines then calls ReadSettingLine until the file ends and hands each value to a parser
 * of the setting table, which comes back here for its floats. The functions share no state but the
 * position of the open file.
 */
#include "app/setting_lines.h"

#include "media/diagnostics.h"
#include "media/escaped_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads one line without its end; false at the end of the file with nothing read.
bool ReadLine(std::FILE* file, char (&text)[kMaxSettingLine + 1], bool* tooLong) {
    int length = 0;
    int c = std::fgetc(file);
    if (c == EOF) {
        return false;
    }
    *tooLong = false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        // A line of exactly 256 characters still fits. From the 257th on, characters are read but
        // not stored, so the next call starts on a fresh line and not in the middle of this one.
        if (length == kMaxSettingLine) {
            *tooLong = true;
            continue;
        }
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    return true;
}

} // namespace

bool ReadSettingLine(std::FILE* file, SettingLine* line) {
    char text[kMaxSettingLine + 1];
    bool tooLong = false;
    if (!ReadLine(file, text, &tooLong)) {
        return false;
    }
    *line = SettingLine{};
    // Set after the reset above, which would clear it.
    line->tooLong = tooLong;
    const char* at = text;
    while (*at != '\0' && IsBlank(*at)) {
        ++at;
    }
    // The name needs no bound check, as it is cut from a buffer of its own size, and no
    // terminator, as the reset left the array full of zeros.
    int length = 0;
    while (*at != '\0' && !IsBlank(*at)) {
        line->name[length++] = *at++;
    }
    while (*at != '\0' && IsBlank(*at)) {
        ++at;
    }
    int valueLength = 0;
    while (at[valueLength] != '\0') {
        line->value[valueLength] = at[valueLength];
        ++valueLength;
    }
    // Blanks inside the value stay, those at its end go, including the carriage return of a
    // Windows line end.
    while (valueLength > 0 && IsBlank(line->value[valueLength - 1])) {
        --valueLength;
    }
    line->value[valueLength] = '\0';
    return true;
}

int CurrentLineNumber(std::FILE* file) {
    long stop = std::ftell(file);
    if (stop < 0) {
        return 1;
    }
    std::rewind(file);
    int line = 1;
    for (long at = 0; at < stop; ++at) {
        if (std::fgetc(file) == '\n') {
            ++line;
        }
    }
    return line;
}

int ReadWholeNumber(std::FILE* file, const char* item, int* value, std::string* why) {
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    if (c == EOF) {
        return EOF;
    }
    std::string number;
    if (c == '+' || c == '-') {
        number += static_cast<char>(c);
        c = std::fgetc(file);
    }
    for (; c != EOF && std::isdigit(c); c = std::fgetc(file)) {
        number += static_cast<char>(c);
    }
    // The character that ended the number goes back, so a line end after it is still there for the
    // next read.
    std::ungetc(c, file);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number.back()))) {
        return 0;
    }
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long long parsed = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        if (why != nullptr) {
            *why = std::string("its ") + item + " " + EscapedText(number, 40) +
                   " is out of range (" + std::to_string(INT_MIN) + " to " +
                   std::to_string(INT_MAX) + ")";
        }
        return kNumberOutOfRange;
    }
    *value = static_cast<int>(parsed);
    return 1;
}

bool ParseSettingNumber(const char* word, float* number) {
    // strtof stops at once on an empty word, where the end test below would pass and give 0.
    if (word[0] == '\0') {
        return false;
    }
    char* end = nullptr;
    float value = std::strtof(word, &end);
    if (*end != '\0' || !std::isfinite(value)) {
        return false;
    }
    *number = value;
    return true;
}

bool ParseSettingNumbers(const char* text, int count, float* numbers) {
    const char* at = text;
    for (int index = 0; index < count; ++index) {
        char* end = nullptr;
        float value = std::strtof(at, &end);
        bool separated = *end == '\0' || IsBlank(*end);
        if (end == at || !separated || !std::isfinite(value)) {
            return false;
        }
        // Numbers already stored stay when a later one fails, so the caller must not use the array
        // after false.
        numbers[index] = value;
        at = end;
    }
    while (*at != '\0' && IsBlank(*at)) {
        ++at;
    }
    return *at == '\0';
}

// The file's name is the user's (a scene file's path), so it is escaped as the setting's is.
void WarnUnknownSetting(const char* fileName, int line, const char* name) {
    WriteDiagnostic("%s line %d: unknown setting \"%s\", ignored", EscapedText(fileName).c_str(),
                    line, EscapedText(name, 40).c_str());
}

void WarnBadSettingValue(const char* fileName, int line, const SettingRow& row) {
    WriteDiagnostic("%s line %d: bad value for %s (%s expected), the setting is kept",
                    EscapedText(fileName).c_str(), line, row.name, ExpectedValue(row).c_str());
}

void WarnSettingCorrected(const char* fileName, int line, const char* name,
                          const char* correction) {
    WriteDiagnostic("%s line %d: %s %s", EscapedText(fileName).c_str(), line, name, correction);
}
