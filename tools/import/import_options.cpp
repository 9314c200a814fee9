#include "tools/import/import_options.h"

#include "media/escaped_text.h"
#include "media/texture_manager.h"
#include "tools/import/input_formats.h"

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
constexpr int kMaxBand = 65535;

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

// What each option with a value allows, for the message that refuses a bad one.
struct OptionValue {
    const char* option;
    const char* allowed;
};

const OptionValue kOptionValues[] = {
    {"--output", "a folder name"},
    {"--name", "a name of 1 to 200 characters"},
    {"--patches", "a whole number from 1 to 8192"},
    {"--step", "an even whole number from 2 to 4096"},
    {"--vertical", "auto, fit, true or a number above 0"},
    {"--texture", "an image file name"},
    {"--texture-size", "a power of two from 2 to 8192"},
    {"--raw", "WIDTHxHEIGHT, each from 1 to 1048576"},
    {"--byte-order", "little or big"},
    {"--bits", "8 or 16"},
    {"--threads", "a whole number from 1 to 256"},
    {"--band", "a band number from 1"},
    {"--units", "auto or metres"},
};

const char* AllowedValues(const std::string& option) {
    for (const OptionValue& value : kOptionValues) {
        if (option == value.option) {
            return value.allowed;
        }
    }
    return nullptr;
}

// Stores the value of `option` in `options`; false with the reason when it is malformed.
bool ParseValue(const std::string& option, const char* value, ImportOptions* options,
                std::string* reason) {
    bool valid = true;
    if (option == "--output") {
        options->outputFolder = value;
        options->outputGiven = true;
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
                TextureManager::IsPowerOfTwo(options->textureSize);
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
    } else if (option == "--band") {
        valid = ParseWhole(value, 1, kMaxBand, &options->band);
    } else if (option == "--units") {
        valid = std::strcmp(value, "auto") == 0 || std::strcmp(value, "metres") == 0;
        options->units =
            std::strcmp(value, "metres") == 0 ? HeightUnits::Metres : HeightUnits::Auto;
    }
    if (!valid) {
        *reason = "invalid value \"" + EscapedText(value) + "\" for " + option +
                  " (allowed: " + AllowedValues(option) + ")";
    }
    return valid;
}

bool TakesValue(const std::string& option) {
    return AllowedValues(option) != nullptr;
}

bool CheckCombination(ImportOptions* options, std::string* reason) {
    if (options->help) {
        return true;
    }
    if (options->input.empty()) {
        *reason = "no input file given (see --help)";
        return false;
    }
    if (options->view && options->outputGiven) {
        *reason = "--view imports into the cache folder; --output does not apply to it";
        return false;
    }
    if (options->view && options->printScene) {
        *reason = "--view starts the viewer on the scene; --print-scene does not apply to it";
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
        } else if (argument == "--view") {
            options->view = true;
        } else if (argument == "--print-scene") {
            options->printScene = true;
        } else if (TakesValue(argument)) {
            if (index + 1 >= argc) {
                *reason = argument + " needs a value (" + AllowedValues(argument) + ")";
                return false;
            }
            if (!ParseValue(argument, argv[++index], options, reason)) {
                return false;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            *reason = "unknown option " + EscapedText(argument);
            return false;
        } else if (!options->input.empty()) {
            *reason = "more than one input file (" + EscapedText(options->input) + ", " +
                      EscapedText(argument) + ")";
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

std::string ImportUsage() {
    std::string formats;
    int count = 0;
    const InputFormat* format = InputFormats(&count);
    for (int index = 0; index < count; ++index) {
        formats += std::string("  ") + format[index].name + "\n";
    }
    return "Usage: veltra-import FILE [options]\n"
           "       veltra-import --view FILE [options]\n"
           "Turns an elevation model into a Veltra scene folder: NAME.r16 (the heightmap;\n"
           "NAME.raw with --bits 8), NAME.tga (the texture) and NAME.scene (with a start\n"
           "view that frames the whole map from the south, and the view depth and renderer\n"
           "it needs), with the viewer's options.txt and baseFont.tga added when the folder\n"
           "lacks them. The last line printed is the command that shows it. FILE is a\n"
           "raster in one of these formats, read through GDAL:\n" +
           formats +
           "or, with --raw, headerless 8- or 16-bit samples. A VRT's sources, and the side\n"
           "files GDAL reads beside FILE, are held to the same formats; a VRT with a raw\n"
           "band is refused.\n"
           "\n"
           "Options:\n"
           "  --view                import into $XDG_CACHE_HOME/veltra/NAME (default\n"
           "                        ~/.cache/veltra/NAME), re-using an earlier import of the\n"
           "                        unchanged FILE with the same options, and start the\n"
           "                        viewer there\n"
           "  --output DIR          folder the files are written to, made when missing\n"
           "                        (default: the working directory)\n"
           "  --name NAME           base name of the files (default: FILE's base name);\n"
           "                        letters, digits, - and _ are kept, other characters\n"
           "                        become _, at most 200 characters\n"
           "  --patches N           mesh patches along the longer side, 1 to 8192 (default:\n"
           "                        FILE's own resolution, at most 511); shrinking averages,\n"
           "                        enlarging is bilinear (more than 4 times FILE's\n"
           "                        resolution warns)\n"
           "  --step N              mesh step in samples: even, 2 to 4096 (default 2)\n"
           "  --bits 8|16           heightmap samples: 16 (default) writes NAME.r16, two\n"
           "                        bytes a sample, low first, height = value / 256; 8\n"
           "                        writes NAME.raw, one byte a sample, the height itself\n"
           "  --vertical MODE       height scale: auto (default; readable relief without\n"
           "                        spikes, never less than true), fit (lowest to 0, highest\n"
           "                        to 255), true (the real ratio of relief to ground sample\n"
           "                        size) or a number above 0 that multiplies the true scale\n"
           "  --units auto|metres   what the heights are measured in: auto (default) takes\n"
           "                        metres above sea level when FILE is georeferenced with a\n"
           "                        known vertical unit; metres says so for any FILE. In\n"
           "                        metres the colours follow the real elevation\n"
           "  --band N              read band N (from 1) as the heights; a colour image (red,\n"
           "                        green and blue bands, or a palette) is refused without it\n"
           "  --texture IMAGE       drape IMAGE (a raster in one of FILE's formats) instead\n"
           "                        of the computed colouring; a georeferenced IMAGE is cut\n"
           "                        to FILE's extent, any other is stretched over it\n"
           "  --texture-size N      side of the square texture, a power of two from 2 to\n"
           "                        8192 (default: the smallest power of two at least FILE's\n"
           "                        longer side, at most 8192)\n"
           "  --raw WIDTHxHEIGHT    read FILE as headerless samples, row by row from the\n"
           "                        north; 8-bit when the file holds WIDTH x HEIGHT bytes,\n"
           "                        16-bit unsigned when it holds twice that\n"
           "  --byte-order little|big\n"
           "                        byte order of 16-bit --raw samples (default little)\n"
           "  --threads N           threads to work on, 1 to 256 (default: every core the\n"
           "                        process may run on); the files are the same for any N\n"
           "  --print-scene         print only the written scene file's full path on\n"
           "                        standard output (the summary goes to standard error),\n"
           "                        for scripts\n"
           "  -h, --help            show this help and exit\n"
           "\n"
           "FILE must be north-up: a rotated or sheared grid is refused (gdalwarp FILE\n"
           "OUT.tif warps it north-up), and so is one whose corners lie beyond the Earth.\n"
           "The north edge goes to z = 0 and the west edge to x = 0, one world unit per\n"
           "ground sample; nodata and voids are filled from their surroundings. An import\n"
           "whose memory would exceed half the machine's is refused before it starts. Every\n"
           "file is written under a temporary name and renamed at the end, so a failed\n"
           "import leaves nothing behind, and the next import into the folder cleans up\n"
           "after one that was killed. A summary goes to standard output (standard error\n"
           "with --print-scene), progress of long work to standard error. Exit code 0 on\n"
           "success, 1 with a one-line message on standard error otherwise.\n";
}
