#include "tools/import/import_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxNameLength = 200;
constexpr int kMaxPatches = 8192;
constexpr int kMaxStep = 4096;
constexpr int kMaxTextureSize = 8192;
constexpr int kMaxRawSide = 1 << 20;
constexpr int kMaxThreads = 256;

bool ParseWhole(const char* text, int low, int high, int* value) {
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

bool ParseRawSize(const char* text, int* width, int* height) {
    const char* cross = std::strchr(text, 'x');
    if (cross == nullptr) {
        return false;
    }
    std::string first(text, cross);
    return ParseWhole(first.c_str(), 1, kMaxRawSide, width) &&
           ParseWhole(cross + 1, 1, kMaxRawSide, height);
}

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
    if (end == text || *end != '\0' || !std::isfinite(factor) || factor <= 0.0) {
        return false;
    }
    options->vertical = VerticalMode::Factor;
    options->verticalFactor = factor;
    return true;
}

bool IsPowerOfTwo(int value) {
    return value >= 2 && (value & (value - 1)) == 0;
}

// Stores the value of `option` in `options`; false with the reason when it is malformed.
bool ParseValue(const std::string& option, const char* value, ImportOptions* options,
                std::string* reason) {
    bool valid = true;
    if (option == "--output") {
        options->outputFolder = value;
        valid = *value != '\0';
    } else if (option == "--name") {
        options->name = SafeName(value);
        valid = *value != '\0';
    } else if (option == "--patches") {
        valid = ParseWhole(value, 1, kMaxPatches, &options->patches);
    } else if (option == "--step") {
        valid = ParseWhole(value, 2, kMaxStep, &options->step) && options->step % 2 == 0;
    } else if (option == "--vertical") {
        valid = ParseVertical(value, options);
    } else if (option == "--texture") {
        options->textureImage = value;
        valid = *value != '\0';
    } else if (option == "--texture-size") {
        valid = ParseWhole(value, 2, kMaxTextureSize, &options->textureSize) &&
                IsPowerOfTwo(options->textureSize);
    } else if (option == "--raw") {
        options->raw = true;
        valid = ParseRawSize(value, &options->rawWidth, &options->rawHeight);
    } else if (option == "--bits") {
        valid =
            ParseWhole(value, 8, 16, &options->bits) && (options->bits == 8 || options->bits == 16);
    } else if (option == "--threads") {
        valid = ParseWhole(value, 1, kMaxThreads, &options->threads);
    } else if (option == "--byte-order") {
        options->byteOrderGiven = true;
        valid = std::strcmp(value, "little") == 0 || std::strcmp(value, "big") == 0;
        options->byteOrder = std::strcmp(value, "big") == 0 ? ByteOrder::Big : ByteOrder::Little;
    }
    if (!valid) {
        *reason = "invalid value \"" + std::string(value) + "\" for " + option;
    }
    return valid;
}

bool TakesValue(const std::string& option) {
    static const char* const names[] = {"--output",     "--name",    "--patches", "--step",
                                        "--vertical",   "--texture", "--raw",     "--texture-size",
                                        "--byte-order", "--bits",    "--threads"};
    for (const char* name : names) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

bool CheckCombination(ImportOptions* options, std::string* reason) {
    if (options->help) {
        return true;
    }
    if (options->input.empty()) {
        *reason = "no input file given (see --help)";
        return false;
    }
    if (options->byteOrderGiven && !options->raw) {
        *reason = "--byte-order applies only to --raw input";
        return false;
    }
    if (options->name.empty()) {
        options->name = SafeSceneName(options->input);
    }
    return true;
}

} // namespace

bool ParseImportOptions(int argc, const char* const* argv, ImportOptions* options,
                        std::string* reason) {
    for (int index = 0; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (TakesValue(argument)) {
            if (index + 1 >= argc) {
                *reason = argument + " needs a value";
                return false;
            }
            if (!ParseValue(argument, argv[++index], options, reason)) {
                return false;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            *reason = "unknown option " + argument;
            return false;
        } else if (!options->input.empty()) {
            *reason = "more than one input file (" + options->input + ", " + argument + ")";
            return false;
        } else {
            options->input = argument;
        }
    }
    return CheckCombination(options, reason);
}

std::string SafeName(const std::string& name) {
    std::string safe;
    for (char character : name) {
        if (safe.size() == kMaxNameLength) {
            break;
        }
        unsigned char byte = static_cast<unsigned char>(character);
        bool kept = std::isalnum(byte) != 0 || character == '-' || character == '_';
        safe += kept && byte < 128 ? character : '_';
    }
    return safe.empty() ? "terrain" : safe;
}

std::string SafeSceneName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return SafeName(base);
}

const char* ImportUsage() {
    return "Usage: veltra-import FILE [options]\n"
           "Turns an elevation model into a Veltra scene: NAME.r16 (the heightmap; NAME.raw\n"
           "with --bits 8), NAME.tga (the texture) and NAME.scene, so that\n"
           "`veltra NAME.scene` started in the output folder shows it. FILE is any raster\n"
           "GDAL reads (GeoTIFF, SRTM .hgt, Esri ASCII grid, PNG, ...) or, with --raw,\n"
           "headerless 8- or 16-bit samples.\n"
           "\n"
           "Options:\n"
           "  --output DIR          folder the files are written to (default: the working\n"
           "                        directory)\n"
           "  --name NAME           base name of the files (default: FILE's base name);\n"
           "                        letters, digits, - and _ are kept, other characters\n"
           "                        become _, at most 200 characters\n"
           "  --patches N           mesh patches along the longer side, 1 to 8192 (default:\n"
           "                        FILE's own resolution, at most 511); shrinking averages,\n"
           "                        enlarging is bilinear\n"
           "  --step N              mesh step in samples: even, 2 to 4096 (default 2)\n"
           "  --bits 8|16           heightmap samples: 16 (default) writes NAME.r16, two\n"
           "                        bytes a sample, low first, height = value / 256; 8\n"
           "                        writes NAME.raw, one byte a sample, the height itself\n"
           "  --vertical MODE       height scale: auto (default; readable relief without\n"
           "                        spikes, never less than true), fit (lowest to 0, highest\n"
           "                        to 255), true (the real ratio of relief to ground sample\n"
           "                        size) or a number that multiplies the true scale\n"
           "  --texture IMAGE       drape IMAGE (any raster GDAL reads) instead of the\n"
           "                        computed colouring; a georeferenced IMAGE is cut to\n"
           "                        FILE's extent, any other is stretched over it\n"
           "  --texture-size N      side of the square texture, a power of two from 2 to\n"
           "                        8192 (default: 2048 or the smallest power of two at\n"
           "                        least the mesh size, whichever is smaller)\n"
           "  --raw WIDTHxHEIGHT    read FILE as headerless samples, row by row from the\n"
           "                        north; 8-bit when the file holds WIDTH x HEIGHT bytes,\n"
           "                        16-bit unsigned when it holds twice that\n"
           "  --byte-order little|big\n"
           "                        byte order of 16-bit --raw samples (default little)\n"
           "  --threads N           threads to work on, 1 to 256 (default: every core the\n"
           "                        process may run on); the files are the same for any N\n"
           "  -h, --help            show this help and exit\n"
           "\n"
           "The north edge goes to z = 0 and the west edge to x = 0, one world unit per\n"
           "ground sample; nodata and voids are filled from their surroundings. Every file is\n"
           "written under a temporary name and renamed at the end, so a failed import leaves\n"
           "nothing behind. A summary goes to standard output, progress of long work to\n"
           "standard error. Exit code 0 on success, 1 with a one-line message on standard\n"
           "error otherwise.\n";
}
