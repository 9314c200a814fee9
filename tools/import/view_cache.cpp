/*
 * Decides where a viewed import is kept and whether an earlier one can serve again. ImportStamp
 * describes the input and options as text, WriteImportStamp saves that text once an import has
 * succeeded, and IsImportCurrent later compares it byte for byte with a fresh stamp. The stamp is
 * never parsed, so any change to its wording makes existing imports count as out of date.
 */
#include "tools/import/view_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every option that changes what the import writes, in one line. The number of threads is not
// one: the files are the same on any.
std::string OptionsLine(const ImportOptions& options) {
    std::ostringstream line;
    // 17 significant digits tell any two doubles apart; the default 6 would write 1.0000001 as 1.
    line.precision(17);
    // Enumerations are written as their numbers, so renumbering one changes what stamps already on
    // disk mean.
    line << "patches " << options.patches << " step " << options.step << " vertical "
         << static_cast<int>(options.vertical) << " " << options.verticalFactor << " texture "
         << options.textureImage << " texture-size " << options.textureSize << " raw "
         << options.raw << " " << options.rawWidth << "x" << options.rawHeight << " byte-order "
         << static_cast<int>(options.byteOrder) << " band " << options.band << " units "
         << static_cast<int>(options.units) << " bits " << options.bits;
    return line.str();
}

// A file that cannot be opened reads as empty text, which matches no stamp, since a stamp starts
// with "input".
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::string ViewCacheFolder(const ImportOptions& options, std::string* reason) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string root;
    // A relative XDG_CACHE_HOME is passed over in favour of HOME, so the folder does not depend on
    // the current directory.
    if (cache != nullptr && cache[0] == '/') {
        root = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        root = std::string(home) + "/.cache";
    } else {
        *reason = "neither XDG_CACHE_HOME nor HOME is set, so there is no cache folder";
        return "";
    }
    // Inputs that share a name share this folder; the full path in the stamp keeps one from
    // passing for the other.
    return root + "/veltra/" + options.name;
}

std::string ImportStamp(const ImportOptions& options, std::string* reason) {
    std::error_code error;
    // Resolving links and relative parts gives one file the same stamp from whichever directory it
    // is named.
    fs::path input = fs::canonical(options.input, error);
    struct stat status {};
    if (error || stat(input.c_str(), &status) != 0) {
        *reason = "no such file";
        return "";
    }
    std::ostringstream stamp;
    stamp << "input " << input.string() << "\nsize " << static_cast<long long>(status.st_size)
          << "\nmodified " << static_cast<long long>(status.st_mtim.tv_sec) << "."
          << status.st_mtim.tv_nsec << "\noptions " << OptionsLine(options) << "\n";
    return stamp.str();
}

bool IsImportCurrent(const std::string& folder, const ImportOptions& options,
                     const std::string& stamp) {
    std::error_code error;
    // The error argument turns a missing folder into false instead of an exception.
    return fs::is_regular_file(fs::path(folder) / (options.name + ".scene"), error) &&
           ReadWhole(folder + "/" + options.name + ".source") == stamp;
}

bool WriteImportStamp(const std::string& folder, const ImportOptions& options,
                      const std::string& stamp) {
    std::ofstream file(folder + "/" + options.name + ".source", std::ios::binary);
    file << stamp;
    return static_cast<bool>(file);
}
