#include "tools/import/view_cache.h"

#include "platform/files.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every option that changes what the import writes, by its name without the dashes and its
// value, in one line.
std::string OptionsLine(const ImportOptions& options) {
    int count = 0;
    const ImportOption* table = ImportOptionTable(&count);
    std::string line;
    for (int index = 0; index < count; ++index) {
        if (table[index].ChangesFiles()) {
            line += std::string(line.empty() ? "" : " ") + (table[index].name + 2) + " " +
                    table[index].stampValue(options);
        }
    }
    return line;
}

// A file that cannot be opened reads as empty text, which matches no stamp, since a stamp starts
// with "input".
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file's full path, size and modification time on one line; empty when it cannot be found.
// A file replaced or written again gets another line.
std::string FileIdentity(const std::string& path) {
    std::error_code error;
    fs::path file = fs::canonical(path, error);
    long long size = 0;
    long long seconds = 0;
    long nanoseconds = 0;
    if (error || !PlatformFileStamp(file.string().c_str(), &size, &seconds, &nanoseconds)) {
        return "";
    }
    std::ostringstream identity;
    identity << file.string() << "\nsize " << size << "\nmodified " << seconds << "."
             << nanoseconds;
    return identity.str();
}

} // namespace

std::string ViewCacheFolder(const ImportOptions& options, std::string* reason) {
    std::string root = PlatformUserCacheFolder();
    if (root.empty()) {
        *reason = "neither XDG_CACHE_HOME nor HOME is set, so there is no cache folder";
        return "";
    }
    return root + "/veltra/" + options.name;
}

std::string ImportStamp(const ImportOptions& options, std::string* reason) {
    std::string input = FileIdentity(options.input);
    if (input.empty()) {
        *reason = "no such file";
        return "";
    }
    std::ostringstream stamp;
    stamp << "tool " << VELTRA_VERSION << "\ninput " << input << "\noptions "
          << OptionsLine(options) << "\n";
    // The texture image is read on every import: a changed image changes the scene's colours.
    if (!options.textureImage.empty()) {
        std::string texture = FileIdentity(options.textureImage);
        stamp << "texture-image " << (texture.empty() ? "missing" : texture) << "\n";
    }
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
