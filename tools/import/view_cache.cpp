#include "tools/import/view_cache.h"

#include "tools/import/import_run.h"
#include "tools/import/scene_folder.h"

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

int Fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "veltra-import: %s: %s\n", subject.c_str(), reason.c_str());
    return 1;
}

// Every option that changes what the import writes, in one line. The number of threads is not
// one: the files are the same on any.
std::string OptionsLine(const ImportOptions& options) {
    std::ostringstream line;
    line.precision(17);
    line << "patches " << options.patches << " step " << options.step << " vertical "
         << static_cast<int>(options.vertical) << " " << options.verticalFactor << " texture "
         << options.textureImage << " texture-size " << options.textureSize << " raw "
         << options.raw << " " << options.rawWidth << "x" << options.rawHeight << " byte-order "
         << static_cast<int>(options.byteOrder) << " band " << options.band << " units "
         << static_cast<int>(options.units) << " bits " << options.bits;
    return line.str();
}

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool IsCurrent(const std::string& folder, const ImportOptions& options, const std::string& stamp) {
    std::error_code error;
    return fs::is_regular_file(fs::path(folder) / (options.name + ".scene"), error) &&
           ReadWhole(folder + "/" + options.name + ".source") == stamp;
}

bool WriteStamp(const std::string& folder, const ImportOptions& options, const std::string& stamp) {
    std::ofstream file(folder + "/" + options.name + ".source", std::ios::binary);
    file << stamp;
    return static_cast<bool>(file);
}

} // namespace

std::string ViewCacheFolder(const ImportOptions& options, std::string* reason) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string root;
    if (cache != nullptr && cache[0] == '/') {
        root = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        root = std::string(home) + "/.cache";
    } else {
        *reason = "neither XDG_CACHE_HOME nor HOME is set, so there is no cache folder";
        return "";
    }
    return root + "/veltra/" + options.name;
}

std::string ImportStamp(const ImportOptions& options, std::string* reason) {
    std::error_code error;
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

int ViewInCache(ImportOptions options) {
    std::string reason;
    std::string folder = ViewCacheFolder(options, &reason);
    if (folder.empty()) {
        return Fail(options.input, reason);
    }
    std::string stamp = ImportStamp(options, &reason);
    if (stamp.empty()) {
        return Fail(options.input, reason);
    }
    options.outputFolder = folder;
    if (IsCurrent(folder, options, stamp)) {
        std::printf("Re-using the import of %s in %s\n", options.input.c_str(), folder.c_str());
    } else {
        int imported = RunImport(options);
        if (imported != 0) {
            return imported;
        }
        if (!WriteStamp(folder, options, stamp)) {
            std::fprintf(stderr,
                         "veltra-import: %s: cannot record the import; the next --view "
                         "imports again\n",
                         folder.c_str());
        }
    }
    std::fflush(stdout);
    if (chdir(folder.c_str()) != 0) {
        return Fail(folder, std::strerror(errno));
    }
    std::string viewer = FindViewerProgram();
    std::string scene = options.name + ".scene";
    char* arguments[] = {const_cast<char*>(viewer.c_str()), const_cast<char*>(scene.c_str()),
                         nullptr};
    execvp(arguments[0], arguments);
    return Fail(viewer, std::string("cannot be started (") + std::strerror(errno) + ")");
}
