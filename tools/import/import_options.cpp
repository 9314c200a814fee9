/*
 * Turns the importer's command line into an ImportOptions and builds its help text, both from the
 * one table kOptions. ParseImportOptions looks each argument up in that table, hands its value to
 * the row's parser and records in an array, indexed like the table, which rows were given. Once
 * the arguments are all read, CheckCombination uses that array to refuse contradictory options and
 * to fill in a missing scene name. The rows also carry functions that turn a setting into stamp
 * text, and ImportOptionTable gives other code access to them. Parsing stops at the first refusal,
 * which leaves its reason in the caller's string and may leave the options partly filled.
 */
#include "tools/import/import_options.h"

#include "media/escaped_text.h"
#include "media/texture_manager.h"
#include "tools/import/input_formats.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Bounds that the parsers and SafeName enforce. All but kMaxBand are repeated as digits in the
// table's texts below, so a changed bound needs its texts changed too.
constexpr std::size_t kMaxNameLength = 200;
constexpr int kMaxPatches = 8192;
constexpr int kMaxStep = 4096;
constexpr int kMaxTextureSize = 8192;
// 1 << 20 is 1048576, the number the --raw row shows as the largest side.
constexpr int kMaxRawSide = 1 << 20;
constexpr int kMaxThreads = 256;
constexpr int kMaxBand = 65535;

// Reads a decimal whole number from low to high that must fill the text to its end: "12x" stops at
// the x and is refused, and an empty text leaves `end` at `text`. `value` is written only on
// success.
bool ParseWhole(const char* text, int low, int high, int* value) {
    // strtol reports a number too large for a long only through errno and leaves errno alone on
    // success, so a value left from an earlier call would look like an overflow here.
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        return false;
    }
    *value = static_cast<int>(parsed);
    // The range check has already run on the long, so the narrowing to int loses nothing for the
    // bounds used in this program's table.
    return true;
}

// Splits at the first x: "512x256" gives "512" and "256", while "512x256x3" fails because "256x3"
// is not a whole number. The width may already be stored when the height is refused.
bool ParseRawSize(const char* text, int* width, int* height) {
    const char* cross = std::strchr(text, 'x');
    if (cross == nullptr) {
        return false;
    }
    std::string first(text, cross);
    return ParseWhole(first.c_str(), 1, kMaxRawSide, width) &&
           ParseWhole(cross + 1, 1, kMaxRawSide, height);
}

// Tries the three words first and takes anything else as a factor, so "1.5" gives
// VerticalMode::Factor with 1.5. The words leave verticalFactor as it was.
bool ParseVertical(const char* text, ImportOptions* options) {
    if (std::strcmp(text, "auto") == 0) {
        options->vertical = VerticalMode::Auto;
        return true;
    }
    if (std::strcmp(text, "fit") == 0) {
        options->vertical = VerticalMode::Fit;
        return true;
    }
    if (std::strcmp(text, "true") == 0) {
        options->vertical = VerticalMode::True;
        return true;
    }
    char* end = nullptr;
    double factor = std::strtod(text, &end);
    // strtod also accepts "inf" and "nan" and returns infinity for a number too large, so isfinite
    // is needed besides the test for trailing characters.
    if (end == text || *end != '\0' || !std::isfinite(factor) || factor <= 0.0) {
        return false;
    }
    options->vertical = VerticalMode::Factor;
    options->verticalFactor = factor;
    return true;
}

// A finite number above 0.
bool ParsePositive(const char* text, double* value) {
    // As in ParseVertical, the whole text must be used up; "30m" stops at the m and is refused.
    char* end = nullptr;
    double number = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(number) || number <= 0.0) {
        return false;
    }
    *value = number;
    return true;
}

// "LOW HIGH": two finite numbers, the first below the second.
bool ParseHeightRange(const char* text, ImportOptions* options) {
    // Expects the form in which ParseImportOptions joins the two words, with one space between:
    // for "100 2500" `middle` stops at the space and the second number is read from the character
    // after it.
    char* middle = nullptr;
    double low = std::strtod(text, &middle);
    char* end = nullptr;
    // The second number is read only when a first one was found and a space follows it. Otherwise
    // `end` stays null, which the next test takes as a refusal before it looks at *end.
    double high = middle != text && *middle == ' ' ? std::strtod(middle + 1, &end) : 0.0;
    if (end == nullptr || end == middle + 1 || *end != '\0' || !std::isfinite(low) ||
        !std::isfinite(high) || !(low < high)) {
        return false;
    }
    // Set only after both numbers have passed, so a refused range leaves all three fields
    // untouched.
    options->heightRange = true;
    options->heightLow = low;
    options->heightHigh = high;
    return true;
}

// ParseWhole runs first, so the evenness test sees a value just stored. An odd number such as 3 is
// stored and then refused, which ends the parse.
bool ParseStep(const char* text, int* step) {
    return ParseWhole(text, 2, kMaxStep, step) && *step % 2 == 0;
}

// The range check comes first, so IsPowerOfTwo is asked only about numbers from 2 to 8192.
bool ParseTextureSize(const char* text, int* size) {
    return ParseWhole(text, 2, kMaxTextureSize, size) && TextureManager::IsPowerOfTwo(*size);
}

// The range alone would let 9 to 15 through; the second test leaves just its two ends.
bool ParseBits(const char* text, int* bits) {
    return ParseWhole(text, 8, 16, bits) && (*bits == 8 || *bits == 16);
}

// Sets `choice` to `secondChoice` when `text` is the word `second`, else to `firstChoice`;
// false when `text` is neither word.
template <typename Choice>
bool ParseWord(const char* text, const char* first, const char* second, Choice firstChoice,
               Choice secondChoice, Choice* choice) {
    *choice = std::strcmp(text, second) == 0 ? secondChoice : firstChoice;
    // `choice` has been set by now even for an unknown word, so the caller must go by the result
    // and not by `choice`.
    return std::strcmp(text, first) == 0 || std::strcmp(text, second) == 0;
}

// 17 significant digits tell any two different doubles apart, so different settings give different
// stamp texts. With the stream's default of 6 digits, 1234.567 and 1234.568 would both read
// 1234.57.
std::string NumberText(double number) {
    std::ostringstream text;
    text.precision(17);
    text << number;
    return text.str();
}

// The mode goes in as its enumerator's number, so reordering VerticalMode changes the stamps. The
// factor is written in every mode.
std::string VerticalStamp(const ImportOptions& o) {
    return std::to_string(static_cast<int>(o.vertical)) + " " + NumberText(o.verticalFactor);
}

// The flag comes out as 0 or 1: --raw 512x256 gives "1 512x256".
std::string RawStamp(const ImportOptions& o) {
    return std::to_string(o.raw) + " " + std::to_string(o.rawWidth) + "x" +
           std::to_string(o.rawHeight);
}

// Serves both --tiled and --single, since the two rows set the same field.
std::string KindStamp(const ImportOptions& o) {
    return std::to_string(static_cast<int>(o.kind));
}

// Each row: the names, the value's name and what it allows, the parser, the stamp's value, the
// contradiction and the usage text's description (see ImportOption).
const ImportOption kOptions[] = {
    {"--view", nullptr, nullptr, nullptr,
     [](const char*, ImportOptions* o) {
         o->view = true;
         return true;
     },
     nullptr, nullptr, nullptr, nullptr,
     "import into $XDG_CACHE_HOME/veltra/NAME (default\n"
     "~/.cache/veltra/NAME), re-using an earlier import of the\n"
     "unchanged FILE with the same options, and start the\n"
     "viewer there"},
    {"--output", nullptr, "DIR", "a folder name",
     [](const char* v, ImportOptions* o) {
         // The folder is stored before the test for an empty value; a refusal ends the parse, so
         // the order does no harm.
         o->outputFolder = v;
         return *v != '\0';
     },
     nullptr, "--view", nullptr,
     "--view imports into the cache folder; --output does not apply to it",
     "folder the files are written to, made when missing\n"
     "(default: the working directory)"},
    {"--name", nullptr, "NAME", "a name of 1 to 200 characters",
     [](const char* v, ImportOptions* o) {
         // The emptiness test must look at the given text: SafeName turns an empty name into
         // "terrain" and so never returns an empty one.
         o->name = SafeName(v);
         return *v != '\0';
     },
     nullptr, nullptr, nullptr, nullptr,
     "base name of the files (default: FILE's base name);\n"
     "letters, digits, - and _ are kept, other characters\n"
     "become _, at most 200 characters"},
    {"--patches", nullptr, "N", "a whole number from 1 to 8192",
     [](const char* v, ImportOptions* o) { return ParseWhole(v, 1, kMaxPatches, &o->patches); },
     [](const ImportOptions& o) { return std::to_string(o.patches); }, nullptr, nullptr, nullptr,
     "mesh patches along the longer side of a single map, 1 to\n"
     "8192 (default: FILE's own resolution); shrinking\n"
     "averages, enlarging is bilinear (more than 4 times FILE's\n"
     "resolution warns)"},
    {"--tiled", nullptr, nullptr, nullptr,
     [](const char*, ImportOptions* o) {
         // The row names --patches as its excluding option. One row of a pair is enough to carry
         // the exclusion, whichever of the two comes first on the command line.
         o->kind = SceneKind::Tiled;
         return true;
     },
     KindStamp, "--patches", nullptr,
     "--patches makes a single map of that size; --tiled does not apply with it",
     "write a tiled scene (NAME.tif heights, NAME-colours.tif)\n"
     "at FILE's full resolution whatever its size (default:\n"
     "tiled above 2049 x 2049 samples, a single map up to it)"},
    {"--single", nullptr, nullptr, nullptr,
     [](const char*, ImportOptions* o) {
         // Writes the same field as --tiled, so without the exclusion the later of the two would
         // silently win. --patches is not excluded here.
         o->kind = SceneKind::Single;
         return true;
     },
     KindStamp, "--tiled", nullptr, "--single and --tiled ask for different scenes: give one",
     "write a single map (NAME.r16 or NAME.raw, NAME.tga)\n"
     "whatever FILE's size"},
    {"--step", nullptr, "N", "an even whole number from 2 to 4096",
     [](const char* v, ImportOptions* o) { return ParseStep(v, &o->step); },
     [](const ImportOptions& o) { return std::to_string(o.step); }, nullptr, nullptr, nullptr,
     "mesh step in samples: even, 2 to 4096 (default 2)"},
    {"--bits", nullptr, "8|16", "8 or 16",
     [](const char* v, ImportOptions* o) { return ParseBits(v, &o->bits); },
     [](const ImportOptions& o) { return std::to_string(o.bits); }, nullptr, nullptr, nullptr,
     "heightmap samples: 16 (default) writes NAME.r16, two\n"
     "bytes a sample, low first, height = value / 256; 8\n"
     "writes NAME.raw, one byte a sample, the height itself"},
    {"--vertical", nullptr, "MODE", "auto, fit, true or a number above 0", ParseVertical,
     VerticalStamp, nullptr, nullptr, nullptr,
     "height scale: auto (default; readable relief without\n"
     "spikes, never less than true where the ground spacing\n"
     "is known: georeferenced or --ground-spacing; without\n"
     "it the relief is made a fifth of the map's side, or\n"
     "flatter for steep slopes, whatever the true scale), fit\n"
     "(lowest to 0, highest to 255), true (the real ratio of\n"
     "relief to ground sample size) or a number above 0 that\n"
     "multiplies the true scale"},
    {"--ground-spacing", nullptr, "METRES", "a number of metres above 0",
     [](const char* v, ImportOptions* o) { return ParsePositive(v, &o->groundSpacing); },
     [](const ImportOptions& o) { return NumberText(o.groundSpacing); }, nullptr, nullptr, nullptr,
     "ground between samples of FILE without georeference (a\n"
     "plain PNG heightmap), in metres; its heights are then\n"
     "taken as metres (or as --height-range maps them), the\n"
     "true scale is known and the scene gets metres on screen"},
    {"--height-range", nullptr, "LOW HIGH", "two numbers of metres, LOW below HIGH",
     ParseHeightRange,
     [](const ImportOptions& o) {
         // The flag comes first, so a range that was given differs from one that was not, even if
         // the two numbers are equal to the defaults.
         return std::to_string(o.heightRange) + " " + NumberText(o.heightLow) + " " +
                NumberText(o.heightHigh);
     },
     nullptr, nullptr, nullptr,
     "the elevations in metres that the lowest and highest\n"
     "sample value of 8- or 16-bit unsigned FILE stand for (0\n"
     "and 255, or 0 and 65535), as terrain tools export them",
     2},
    {"--units", nullptr, "auto|metres", "auto or metres",
     [](const char* v, ImportOptions* o) {
         return ParseWord(v, "auto", "metres", HeightUnits::Auto, HeightUnits::Metres, &o->units);
     },
     [](const ImportOptions& o) { return std::to_string(static_cast<int>(o.units)); }, nullptr,
     nullptr, nullptr,
     "what the heights are measured in: auto (default) takes\n"
     "metres above sea level when FILE is georeferenced with a\n"
     "known vertical unit; metres says so for any FILE. In\n"
     "metres the colours follow the real elevation"},
    {"--band", nullptr, "N", "a band number from 1",
     [](const char* v, ImportOptions* o) { return ParseWhole(v, 1, kMaxBand, &o->band); },
     [](const ImportOptions& o) { return std::to_string(o.band); }, nullptr, nullptr, nullptr,
     "read band N (from 1) as the heights; a colour image (red,\n"
     "green and blue bands, or a palette) is refused without it"},
    {"--texture", nullptr, "IMAGE", "an image file name",
     [](const char* v, ImportOptions* o) {
         o->textureImage = v;
         return *v != '\0';
     },
     [](const ImportOptions& o) { return o.textureImage; }, nullptr, nullptr, nullptr,
     "drape IMAGE (a raster in one of FILE's formats) instead\n"
     "of the computed colouring; a georeferenced IMAGE is cut\n"
     "to FILE's extent, any other is stretched over it"},
    {"--texture-size", nullptr, "N", "a power of two from 2 to 8192",
     [](const char* v, ImportOptions* o) { return ParseTextureSize(v, &o->textureSize); },
     [](const ImportOptions& o) { return std::to_string(o.textureSize); }, nullptr, nullptr,
     nullptr,
     "side of the square texture, a power of two from 2 to\n"
     "8192 (default: the smallest power of two at least FILE's\n"
     "longer side and at least 1024, at most 8192)"},
    {"--raw", nullptr, "WIDTHxHEIGHT", "WIDTHxHEIGHT, each from 1 to 1048576",
     [](const char* v, ImportOptions* o) {
         // Set before the size is checked. The row's `needs` counterpart is in --byte-order, which
         // goes by the option having been given and not by this field.
         o->raw = true;
         return ParseRawSize(v, &o->rawWidth, &o->rawHeight);
     },
     RawStamp, nullptr, nullptr, nullptr,
     "read FILE as headerless samples, row by row from the\n"
     "north; 8-bit when the file holds WIDTH x HEIGHT bytes,\n"
     "16-bit unsigned when it holds twice that"},
    {"--byte-order", nullptr, "little|big", "little or big",
     [](const char* v, ImportOptions* o) {
         // The row needs --raw, which may come later on the command line, since that is checked
         // after the last argument.
         return ParseWord(v, "little", "big", ByteOrder::Little, ByteOrder::Big, &o->byteOrder);
     },
     [](const ImportOptions& o) { return std::to_string(static_cast<int>(o.byteOrder)); }, nullptr,
     "--raw", "--byte-order applies only to --raw input",
     "byte order of 16-bit --raw samples (default little)"},
    {"--threads", nullptr, "N", "a whole number from 1 to 256",
     [](const char* v, ImportOptions* o) { return ParseWhole(v, 1, kMaxThreads, &o->threads); },
     nullptr, nullptr, nullptr, nullptr,
     "threads to work on, 1 to 256 (default: every core the\n"
     "process may run on); the files are the same for any N"},
    {"--print-scene", nullptr, nullptr, nullptr,
     [](const char*, ImportOptions* o) {
         o->printScene = true;
         return true;
     },
     nullptr, nullptr, nullptr, nullptr,
     "print only the written scene file's full path on\n"
     "standard output (the summary goes to standard error),\n"
     "for scripts; with --view, the cached scene's path in\n"
     "place of starting the viewer"},
    {"--help", "-h", nullptr, nullptr,
     [](const char*, ImportOptions* o) {
         // Only raises the flag. The arguments after it are still parsed, so "--help --bits 9" is
         // refused for the 9.
         o->help = true;
         return true;
     },
     nullptr, nullptr, nullptr, nullptr, "show this help and exit"},
};

// Also the size of the `given` array, whose entries stand for the rows of kOptions by index.
constexpr int kOptionCount = static_cast<int>(sizeof kOptions / sizeof kOptions[0]);

// The row of `argument`, or -1 when it names no option.
int OptionIndex(const std::string& argument) {
    // Only a whole match counts, so "--bits=8" finds no row and is later refused as an unknown
    // option; a value has to be an argument of its own.
    for (int index = 0; index < kOptionCount; ++index) {
        const ImportOption& option = kOptions[index];
        if (argument == option.name ||
            (option.shortName != nullptr && argument == option.shortName)) {
            return index;
        }
    }
    return -1;
}

// Whether the option `name` (null for none) was given.
bool IsGiven(const bool* given, const char* name) {
    // A name that has no row counts as not given. A misspelt excluding option in the table would
    // therefore never take effect, and a misspelt needed one would refuse its row each time.
    int row = name != nullptr ? OptionIndex(name) : -1;
    return row >= 0 && given[row];
}

// False with the row's refusal when an option given goes against another given or not.
bool CheckContradictions(const bool* given, std::string* reason) {
    // With --byte-order big and no --raw, that row is given and its needed option is not, so its
    // text is the reason. When several rows are at odds, the first in table order is reported.
    for (int index = 0; index < kOptionCount; ++index) {
        const ImportOption& option = kOptions[index];
        bool excluded = IsGiven(given, option.excludedBy);
        bool missing = option.needs != nullptr && !IsGiven(given, option.needs);
        // A row that names an excluding or a needed option must also have a contradiction text,
        // because the text is assigned to a std::string here and a null pointer would be undefined
        // behaviour.
        if (given[index] && (excluded || missing)) {
            *reason = option.contradiction;
            return false;
        }
    }
    return true;
}

// Runs after the last argument. Help comes first so that --help alone passes without an input
// file, and with it the contradictions go unchecked and the name is not filled in.
bool CheckCombination(const bool* given, ImportOptions* options, std::string* reason) {
    if (options->help) {
        return true;
    }
    if (options->input.empty()) {
        *reason = "no input file given (see --help)";
        return false;
    }
    if (!CheckContradictions(given, reason)) {
        return false;
    }
    if (options->name.empty()) {
        // Waits until here because FILE may stand anywhere among the options. A given --name is
        // never empty, so it is not replaced.
        options->name = SafeSceneName(options->input);
    }
    return true;
}

// The option column of the usage text: the names and the value's name.
std::string UsageHead(const ImportOption& option) {
    // Gives "  -h, --help" for a row with a short name and "  --patches N" for one with a value.
    std::string head = "  ";
    if (option.shortName != nullptr) {
        head += std::string(option.shortName) + ", ";
    }
    head += option.name;
    if (option.TakesValue()) {
        head += std::string(" ") + option.valueName;
    }
    return head;
}

// The option's lines of the usage text: its head, and its description in a column of its own,
// starting on the next line when the head reaches into it.
std::string UsageLines(const ImportOption& option) {
    // The head needs two spaces between it and the description to share its line. "  --patches N"
    // has 13 characters and is padded with 11 spaces; "  --ground-spacing METRES" has 25 and sends
    // the description to the next line. The test also keeps the subtraction of sizes from going
    // below zero.
    constexpr std::size_t kColumn = 24;
    std::string head = UsageHead(option);
    std::string lines = head.size() + 2 <= kColumn ? head + std::string(kColumn - head.size(), ' ')
                                                   : head + "\n" + std::string(kColumn, ' ');
    // The line breaks are those written in the description; each is followed by the indent, and
    // nothing is wrapped here. A description must not end in a line break, as one is added after
    // it.
    for (const char* at = option.description; *at != '\0'; ++at) {
        lines += *at;
        if (*at == '\n') {
            lines += std::string(kColumn, ' ');
        }
    }
    return lines + "\n";
}

} // namespace

// The table is static and lasts as long as the program, so the caller must not free it. `count`
// must not be null.
const ImportOption* ImportOptionTable(int* count) {
    *count = kOptionCount;
    return kOptions;
}

// `argv` must start after the program's name, since its first entry is already treated as an
// option or FILE. An option given twice is parsed twice, and the later value replaces the earlier
// one.
bool ParseImportOptions(int argc, const char* const* argv, ImportOptions* options,
                        std::string* reason) {
    bool given[kOptionCount] = {};
    bool optionsEnded = false;
    for (int index = 0; index < argc; ++index) {
        std::string argument = argv[index];
        // After "--" no argument is looked up, so even "--help" is then a file name. A second "--"
        // is a file name as well.
        int row = optionsEnded ? -1 : OptionIndex(argument);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (row >= 0) {
            const ImportOption& option = kOptions[row];
            // Marked by row for CheckCombination, which cannot tell from the options alone whether
            // a value was given or is a default.
            given[row] = true;
            if (!option.TakesValue()) {
                // Rows without a value ignore the null text and return true, so the result needs
                // no test.
                option.parse(nullptr, options);
                continue;
            }
            // The last value word would be at index + valueWords, which must be below argc:
            // --height-range at index 1 of 3 arguments gives 1 + 2 = 3 and is refused.
            if (index + option.valueWords >= argc) {
                *reason = argument +
                          (option.valueWords == 1
                               ? " needs a value ("
                               : " needs " + std::to_string(option.valueWords) + " values (") +
                          option.allowed + ")";
                return false;
            }
            // Value words are taken as they come, without a look at the table. That lets
            // "--height-range -10 200" work, and it also makes "--output --view" name a folder
            // "--view".
            std::string value = argv[++index];
            // Joins further words with one space, so the parser gets "0 255" as a single text and
            // a refusal can quote it whole. With one value word the loop does nothing.
            for (int word = 1; word < option.valueWords; ++word) {
                value += std::string(" ") + argv[++index];
            }
            // The value is escaped for the message because it can hold any characters; `argument`
            // is not, as it equals a name from the table.
            if (!option.parse(value.c_str(), options)) {
                *reason = "invalid value \"" + EscapedText(value) + "\" for " + argument +
                          " (allowed: " + option.allowed + ")";
                return false;
            }
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            *reason = "unknown option " + EscapedText(argument);
            // A lone "-" does not get here, because its length is 1; it is taken as a file name.
            return false;
        } else if (!options->input.empty()) {
            *reason = "more than one input file (" + EscapedText(options->input) + ", " +
                      EscapedText(argument) + ")";
            return false;
        } else {
            // An empty argument leaves the input empty, so CheckCombination still reports that no
            // file was given.
            options->input = argument;
        }
    }
    return CheckCombination(given, options, reason);
}

// Works byte by byte and returns 1 to kMaxNameLength ASCII characters: "Mt. Blanc" becomes
// "Mt__Blanc", and a letter of two bytes in UTF-8 becomes two underscores.
std::string SafeName(const std::string& name) {
    std::string safe;
    for (char character : name) {
        if (safe.size() == kMaxNameLength) {
            break;
        }
        // isalnum is undefined for negative values other than EOF, which a plain char above 127
        // may be, hence the cast. It may also accept such bytes in some locales, hence the test
        // for below 128.
        unsigned char byte = static_cast<unsigned char>(character);
        bool kept = std::isalnum(byte) != 0 || character == '-' || character == '_';
        safe += kept && byte < 128 ? character : '_';
    }
    return safe.empty() ? "terrain" : safe;
}

// Takes the part after the last slash and drops its last extension: "maps/alps.v2.tif" gives
// "alps.v2", which SafeName makes "alps_v2". A path that ends in a slash leaves nothing and
// becomes "terrain".
std::string SafeSceneName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = base.find_last_of('.');
    // A dot at the very start is no extension: ".tif" keeps its text and becomes "_tif" instead of
    // an empty name.
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return SafeName(base);
}

// The format list and the option list are built from their tables, so a new row shows up by
// itself. The text around them is fixed and has to be kept in step by hand.
std::string ImportUsage() {
    std::string formats;
    int count = 0;
    const InputFormat* format = InputFormats(&count);
    for (int index = 0; index < count; ++index) {
        formats += std::string("  ") + format[index].name + "\n";
    }
    std::string options;
    for (const ImportOption& option : kOptions) {
        options += UsageLines(option);
    }
    return "Usage: veltra-import FILE [options]\n"
           "       veltra-import --view FILE [options]\n"
           "       veltra-import [options] -- FILE\n"
           "Turns an elevation model into a Veltra scene folder: NAME.r16 (the heightmap;\n"
           "NAME.raw with --bits 8), NAME.tga (the texture) and NAME.scene (with a start\n"
           "view that frames the whole map from the south, and the view depth and renderer\n"
           "it needs), with the viewer's options.txt and baseFont.tga added when the folder\n"
           "lacks them. The last line printed is the command that shows it. FILE is a\n"
           "raster in one of these formats, read through GDAL:\n" +
           formats +
           "or, with --raw, headerless 8- or 16-bit samples. A VRT's sources, and the side\n"
           "files GDAL reads beside FILE, are held to the same formats; a VRT with a raw\n"
           "band is refused. Every argument after -- is FILE, also one that starts with -.\n"
           "\n"
           "Options:\n" +
           options +
           "\n"
           "FILE must be north-up: a rotated or sheared grid is refused (gdalwarp FILE\n"
           "OUT.tif warps it north-up), and so is one whose corners lie beyond the Earth.\n"
           "The north edge goes to z = 0 and the west edge to x = 0, one world unit per\n"
           "ground sample; the scene records the real-world frame (the ground's and the\n"
           "heights' metres, and for georeferenced FILE latitude and longitude) for the\n"
           "viewer's F3 line, scale bar and north arrow; nodata and voids are filled from\n"
           "their surroundings. An import whose memory would exceed half the machine's is\n"
           "refused before it starts. Every file is written under a temporary name and\n"
           "renamed at the end, so a failed import leaves nothing behind, and the next\n"
           "import into the folder cleans up after one that was killed. A summary goes to\n"
           "standard output (standard error with --print-scene), progress of long work to\n"
           "standard error. Exit code 0 on success, 1 with a one-line message on standard\n"
           "error otherwise.\n";
}
