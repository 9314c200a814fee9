/*
 * Converts setting values between text and typed form, and describes what a row accepts. The type
 * of the target picks the ParseSettingValue overload, while the row supplies the range and whether
 * "off" is allowed. A parser writes its target only once the whole text has passed, so a bad value
 * leaves the old setting standing. The FormatSettingValue overloads write text in the form their
 * parser reads, which is why both sides share the name arrays below.
 */
#include "app/setting_table.h"

#include "app/setting_lines.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by TerrainRenderer.
constexpr const char* kRendererNames[kRendererNameCount] = {"designed", "lod"};
// Indexed by NodataLook.
constexpr const char* kNodataLookNames[] = {"grey", "hide"};

// The number's range in a user's words: "from 0.001 to 1000000", or ", 0 or more".
std::string RangeText(const SettingRow& row) {
    // The text brings its own leading comma or space, because NumberText appends it directly to
    // the unit or the noun.
    if (row.most == kNoUpperBound) {
        return ", " + BoundText(row.least) + " or more";
    }
    return " from " + BoundText(row.least) + " to " + BoundText(row.most);
}

std::string NumberText(const char* number, const SettingRow& row) {
    std::string counted = row.unit[0] == '\0' ? "" : std::string(" of ") + row.unit;
    return std::string(number) + counted + RangeText(row);
}

std::string RendererNamesText() {
    std::string text;
    for (int index = 0; index < kRendererNameCount; ++index) {
        // Two names give "designed or lod"; a third would be joined as "a, b or c".
        const char* joint = index == 0 ? "" : index + 1 == kRendererNameCount ? " or " : ", ";
        text += joint;
        text += kRendererNames[index];
    }
    return text;
}

bool InRange(const SettingRow& row, float value) {
    // The bounds are narrowed to float like the value. Otherwise a typed 0.1, which as a float
    // lies slightly above the double 0.1, would fail an upper bound of 0.1.
    return value >= static_cast<float>(row.least) && value <= static_cast<float>(row.most);
}

// A number as short as it can be written and still read back to the same float.
std::string ShortestNumber(float number) {
    char text[32];
    // Nine significant digits bring back every finite float, so the loop ends with a usable text
    // even without the break. 0.1 is done at six digits, while 16777216 needs eight: six would
    // give 1.67772e+07, which is 16777200.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(number));
        if (std::strtof(text, nullptr) == number) {
            break;
        }
    }
    return text;
}

} // namespace

bool ParseRendererName(const char* word, TerrainRenderer* renderer) {
    for (int index = 0; index < kRendererNameCount; ++index) {
        if (std::strcmp(word, kRendererNames[index]) == 0) {
            *renderer = static_cast<TerrainRenderer>(index);
            return true;
        }
    }
    return false;
}

const char* RendererName(TerrainRenderer renderer) {
    return kRendererNames[static_cast<int>(renderer)];
}

std::string BoundText(double bound) {
    char text[32];
    // Plain %g keeps six digits and would show a bound of 1000000 as 1e+06.
    std::snprintf(text, sizeof text, "%.10g", bound);
    return text;
}

std::string ExpectedValue(const SettingRow& row) {
    // A new kind of value needs a case here, or its warning names nothing as expected.
    switch (row.value) {
    case SettingValue::Number:
        return NumberText("a number", row);
    case SettingValue::WholeNumber:
        return NumberText("a whole number", row);
    case SettingValue::NumberOrOff:
        return "off or " + NumberText("a number", row);
    case SettingValue::OnOff:
        return "on or off";
    case SettingValue::RendererName:
        return RendererNamesText();
    case SettingValue::NodataLook:
        return std::string(kNodataLookNames[0]) + " or " + kNodataLookNames[1];
    case SettingValue::Point:
        return "three numbers X Y Z";
    case SettingValue::Folder:
        return "a folder";
    case SettingValue::Name:
        return "a name";
    case SettingValue::File:
        return "a file";
    case SettingValue::FramePoint:
        return "four numbers X Z LONGITUDE LATITUDE, the degrees from -180 to 180 and -90 to 90";
    }
    return "";
}

bool ParseSettingValue(const SettingRow& row, const char* word, float* value) {
    // Tested before the range, since "off" is not a number and its stored value need not lie
    // within the row's bounds.
    if (row.value == SettingValue::NumberOrOff && std::strcmp(word, "off") == 0) {
        *value = kSettingOff;
        return true;
    }
    float number = 0.0f;
    if (!ParseSettingNumber(word, &number) || !InRange(row, number)) {
        return false;
    }
    *value = number;
    return true;
}

bool ParseSettingValue(const SettingRow& row, const char* word, int* value) {
    char* end = nullptr;
    long number = std::strtol(word, &end, 10);
    // The range is checked while the number is still a long, before the cast to int could change
    // it. An empty word leaves `end` at its start, and "12.5" stops at the point; both are
    // refused.
    if (end == word || *end != '\0' || number < row.least || number > row.most) {
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

bool ParseSettingValue(const SettingRow&, const char* word, bool* value) {
    if (std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0) {
        *value = word[1] == 'n';
        return true;
    }
    return false;
}

bool ParseSettingValue(const SettingRow&, const char* word, TerrainRenderer* value) {
    return ParseRendererName(word, value);
}

bool ParseSettingValue(const SettingRow&, const char* word, NodataLook* value) {
    for (NodataLook look : {NodataLook::Grey, NodataLook::Hide}) {
        if (std::strcmp(word, kNodataLookNames[static_cast<int>(look)]) == 0) {
            *value = look;
            return true;
        }
    }
    return false;
}

bool ParseSettingValue(const SettingRow&, const char* word, SettingPoint* value) {
    // Filled apart from the target, because a text such as "1 2 x" stores two numbers before it
    // fails.
    SettingPoint point;
    if (!ParseSettingNumbers(word, 3, point.data())) {
        return false;
    }
    *value = point;
    return true;
}

bool ParseSettingValue(const SettingRow&, const char* word, std::string* value) {
    // A value that is present but empty counts as bad. Otherwise the text is taken whole, with any
    // spaces inside it.
    if (word[0] == '\0') {
        return false;
    }
    *value = word;
    return true;
}

bool ParseSettingValue(const SettingRow&, const char* word, std::vector<FramePoint>* value) {
    // Doubles, because a float near 180 degrees has steps of about 0.000015 degrees, more than a
    // metre on the ground at the equator.
    double numbers[4];
    const char* at = word;
    for (double& number : numbers) {
        char* end = nullptr;
        number = std::strtod(at, &end);
        // A number must end at white space or the end of the text, so "10x" is refused and not
        // read as 10.
        bool separated = *end == '\0' || std::isspace(static_cast<unsigned char>(*end)) != 0;
        if (end == at || !separated || !std::isfinite(number)) {
            return false;
        }
        at = end;
    }
    while (std::isspace(static_cast<unsigned char>(*at)) != 0) {
        ++at;
    }
    // The limits themselves are allowed: longitude 180 and latitude -90 pass.
    bool onTheEarth = std::fabs(numbers[2]) <= 180.0 && std::fabs(numbers[3]) <= 90.0;
    if (*at != '\0' || !onTheEarth) {
        return false;
    }
    // Adds to the list where the other overloads replace, so each further line of this setting
    // gives one more point.
    value->push_back(FramePoint{numbers[0], numbers[1], numbers[2], numbers[3]});
    return true;
}

std::string FormatSettingValue(const SettingRow& row, float value) {
    // Any negative value of such a row is written as off, so a negative number cannot be told from
    // off in the text.
    if (row.value == SettingValue::NumberOrOff && value < 0.0f) {
        return "off";
    }
    return ShortestNumber(value);
}

std::string FormatSettingValue(const SettingRow&, int value) {
    return std::to_string(value);
}

std::string FormatSettingValue(const SettingRow&, bool value) {
    return value ? "on" : "off";
}

std::string FormatSettingValue(const SettingRow&, TerrainRenderer value) {
    return RendererName(value);
}

std::string FormatSettingValue(const SettingRow&, NodataLook value) {
    return kNodataLookNames[static_cast<int>(value)];
}

std::string FormatSettingValue(const SettingRow&, const SettingPoint& value) {
    return ShortestNumber(value[0]) + " " + ShortestNumber(value[1]) + " " +
           ShortestNumber(value[2]);
}

std::string FormatSettingValue(const SettingRow&, const std::string& value) {
    return value;
}

std::string FormatSettingValue(const SettingRow&, const std::vector<FramePoint>& value) {
    std::string lines;
    for (const FramePoint& point : value) {
        // Nine decimals of a degree are a tenth of a millimetre on the ground.
        char line[128];
        // The line break goes before each point but the first, so two points give two lines with
        // no break at the end, and an empty list gives empty text. The setting's name is not part
        // of these lines.
        std::snprintf(line, sizeof line, "%s%.9g %.9g %.9f %.9f", lines.empty() ? "" : "\n",
                      point.x, point.z, point.longitude, point.latitude);
        lines += line;
    }
    return lines;
}
