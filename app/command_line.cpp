/*
 * Answers the command lines that end a run at once, and tells from a file's first bytes or its
 * name whether it is an elevation model. The two entry points share no state. AnswerCommandLine
 * compares the whole line with each option and leaves the exit code untouched when it returns
 * false; ElevationModelKind tries the signatures, then the ASCII grid header, then the name.
 */
#include "app/command_line.h"

#include "app/error_box.h"
#include "media/escaped_text.h"
#include "media/file_name_ending.h"
#include "media/input_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "Usage: veltra [SCENE-FILE]\n"
    "Shows the terrain that SCENE-FILE describes (a heightmap, its width, height and mesh step,\n"
    "and a texture), or the default scene (Terrain.raw, 1024 x 1024, step 16, Terrain.tga)\n"
    "without one. options.txt in the working folder sets the window; see veltra(1).\n"
    "An elevation model (GeoTIFF, PNG, ASCII grid, HGT) in place of SCENE-FILE is imported\n"
    "by veltra-import beside the viewer, as veltra-import --view FILE imports it, and shown.\n"
    "\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "  --error-box TEXT  show TEXT in an error box and exit with 1 (veltra-import --view uses\n"
    "                    it when started from the desktop)\n";

struct Signature {
    const char* bytes;
    // Stored because the TIFF marks contain zero bytes: strlen would count 3 for the first one,
    // not 4.
    std::size_t length;
    const char* kind;
};

// The first bytes of the raster formats that people hand the viewer in place of a scene.
constexpr Signature kSignatures[] = {
    {"II*\0", 4, "a TIFF image"},
    {"MM\0*", 4, "a TIFF image"},
    {"II+\0", 4, "a TIFF image"},
    {"MM\0+", 4, "a TIFF image"},
    {"\x89PNG\r\n\x1a\n", 8, "a PNG image"},
};

// An Esri ASCII grid opens, after any white space, with its `ncols` header line.
bool StartsAsAsciiGrid(const unsigned char* bytes, std::size_t count) {
    std::size_t at = 0;
    while (at < count && std::isspace(bytes[at])) {
        ++at;
    }
    const char* key = "ncols";
    std::size_t length = std::strlen(key);
    // The scan stops at count, so this unsigned subtraction cannot wrap; 64 bytes of white space
    // leave 0, and the answer is false.
    if (count - at < length) {
        return false;
    }
    for (std::size_t index = 0; index < length; ++index) {
        // Only the file's side is lowered, so the key must stay in lower case; NCOLS matches too.
        if (std::tolower(bytes[at + index]) != key[index]) {
            return false;
        }
    }
    return true;
}

} // namespace

const char* ElevationModelKind(const char* path) {
    InputFile file = OpenInputFile(path, nullptr);
    if (!file) {
        return nullptr;
    }
    unsigned char bytes[64] = {};
    // A short or empty file just gives a smaller count, which bounds the tests of the bytes below.
    std::size_t count = std::fread(bytes, 1, sizeof bytes, file.get());
    for (const Signature& signature : kSignatures) {
        if (count >= signature.length &&
            std::memcmp(bytes, signature.bytes, signature.length) == 0) {
            return signature.kind;
        }
    }
    if (StartsAsAsciiGrid(bytes, count)) {
        return "an ASCII grid";
    }
    // The name decides only after the bytes: a PNG image named x.hgt is still a PNG image.
    if (EndsInAnyCase(path, ".hgt")) {
        return "an SRTM height file";
    }
    return nullptr;
}

bool AnswerCommandLine(const char* commandLine, std::FILE* out, int* exitCode) {
    if (commandLine == nullptr || commandLine[0] == '\0') {
        return false;
    }
    if (std::strcmp(commandLine, "--help") == 0) {
        std::fputs(kUsage, out);
        *exitCode = 0;
        return true;
    }
    if (std::strcmp(commandLine, "--version") == 0) {
        std::fprintf(out, "veltra %s\n", VELTRA_VERSION);
        *exitCode = 0;
        return true;
    }
    std::size_t boxOption = std::strlen(kErrorBoxOption);
    // The space must follow the option, so a bare --error-box, or a longer word that starts with
    // it, returns false.
    if (std::strncmp(commandLine, kErrorBoxOption, boxOption) == 0 &&
        commandLine[boxOption] == ' ') {
        ShowErrorBox(EscapedText(commandLine + boxOption + 1, kMostErrorBoxText).c_str());
        *exitCode = 1;
        return true;
    }
    return false;
}
