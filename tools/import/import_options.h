#pragma once

#include <string>

// How the heights are scaled into the viewer's 0 to 255 range.
enum class VerticalMode { Auto, Fit, True, Factor };

enum class ByteOrder { Little, Big };

// What the heights are measured in: found from the input (metres above sea level only when it
// is georeferenced with a known vertical unit), or metres as the user says.
enum class HeightUnits { Auto, Metres };

// The command line of veltra-import.
struct ImportOptions {
    std::string input;
    std::string outputFolder = ".";
    // The base name of the three files, already made safe.
    std::string name;
    // Patches along the longer side; 0 picks the input's own resolution.
    int patches = 0;
    int step = 2;
    VerticalMode vertical = VerticalMode::Auto;
    double verticalFactor = 1.0;
    std::string textureImage;
    // Side of the texture; 0 picks the default.
    int textureSize = 0;
    bool raw = false;
    int rawWidth = 0;
    int rawHeight = 0;
    ByteOrder byteOrder = ByteOrder::Little;
    // Bits a heightmap sample: 16 writes NAME.r16, 8 the one-byte NAME.raw.
    int bits = 16;
    // Threads to work on; 0 takes every core the process may run on.
    int threads = 0;
    // The band read as heights, from 1; 0 takes the first and refuses a colour image.
    int band = 0;
    HeightUnits units = HeightUnits::Auto;
    // The ground between samples of an input without georeference, in metres; 0 when not given.
    double groundSpacing = 0.0;
    // The elevations in metres that the lowest and the highest sample value (0 and 65535 for
    // 16 bits, 0 and 255 for 8) stand for, when heightRange is set.
    bool heightRange = false;
    double heightLow = 0.0;
    double heightHigh = 0.0;
    // Import into the per-user cache and start the viewer there.
    bool view = false;
    // Print only the scene file's path on standard output, the summary on standard error.
    bool printScene = false;
    bool help = false;
};

// One option of veltra-import, declared once: the parser, the usage text and the --view stamp
// all come from the table of these (import_options.cpp).
struct ImportOption {
    // "--patches", and a second, short name ("-h") or null.
    const char* name;
    const char* shortName;
    // The value's name in the usage text ("N", "8|16"); null for a switch.
    const char* valueName;
    // What the value may be, for the message that refuses a bad one; null for a switch.
    const char* allowed;
    // Stores the value (null for a switch) in the options; false when it is malformed.
    bool (*parse)(const char* value, ImportOptions* options);
    // The option's value as the --view stamp records it; null when the option does not change
    // what the import writes into its folder.
    std::string (*stampValue)(const ImportOptions& options);
    // An option this one does not apply with, or the one it applies only with (null for none),
    // and the refusal when given so.
    const char* excludedBy;
    const char* needs;
    const char* contradiction;
    // The description in the usage text: its lines apart by '\n', without their indent.
    const char* description;
    // The words of its value: "--height-range LOW HIGH" takes two, given to `parse` joined by
    // a space.
    int valueWords = 1;

    bool TakesValue() const { return valueName != nullptr; }
    bool ChangesFiles() const { return stampValue != nullptr; }
};

// The options in the order the usage text lists them; `count` is set to their number.
const ImportOption* ImportOptionTable(int* count);

// Reads the arguments after the program name. False with the reason for an unknown option, a
// missing or malformed value, a missing or second input file, or options that contradict each
// other.
bool ParseImportOptions(int argc, const char* const* argv, ImportOptions* options,
                        std::string* reason);

// `name` made safe for the scene file: letters, digits, '-' and '_' are kept, anything else
// becomes '_', at most 200 characters; "terrain" when nothing is left.
std::string SafeName(const std::string& name);
// The base name of `path` without its extension, made safe.
std::string SafeSceneName(const std::string& path);

// The bytes of a heightmap sample the options ask for: 1 or 2.
inline int SampleBytes(const ImportOptions& options) {
    return options.bits / 8;
}

// The text `--help` prints, the input formats listed one a line.
std::string ImportUsage();
