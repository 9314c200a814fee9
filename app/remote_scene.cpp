/*
 * Opens files on web servers for the run and reads a whole scene file from one. The opens share
 * one transport and one record of reported problems, both kept at file level, and take their
 * certificate file and cache size from the application's settings. A remote scene is fetched into
 * memory, handed to the scene file reader through a temporary file, and then has its two file
 * items turned into addresses. Stopping the transport comes last, after the readers opened through
 * it are closed.
 */
#include "app/remote_scene.h"

#include "app/app_context.h"
#include "app/scene_address.h"
#include "app/scene_file.h"
#include "app/window_title.h"
#include "media/escaped_text.h"
#include "media/input_file.h"
#include "media/web_file.h"
#include "platform/files.h"
#include "platform/http_transport.h"
#include "platform/user_folders.h"

#include <cstdio>
#include <memory>

namespace {

HttpTransport* runTransport = nullptr;
// The run's server problems named so far: one line for a server that does not answer, however
// many of the run's files are on it.
WebFileReports runReports;

// Where the disk cache lives: veltra/tiles in the user's cache folder.
std::string TileCacheFolder() {
    std::string base = PlatformUserCacheFolder();
    // An empty folder is passed on as empty; appending to it would give "/veltra/tiles", at the
    // root of the disk.
    return base.empty() ? base : base + "/veltra/tiles";
}

struct ClosedFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool StartRunWebFiles(std::string* why) {
    if (runTransport == nullptr) {
        // A failed start leaves the pointer null, so the next file opened tries again.
        runTransport = StartHttpTransport(why);
    }
    return runTransport != nullptr;
}

bool OpenRunWebFile(const std::string& url, RangeReader* reader, std::string* why) {
    if (!StartRunWebFiles(why)) {
        return false;
    }
    const Settings& settings = appContext.settings;
    WebFileOptions options;
    options.caFile = settings.tlsCaFile.empty() ? nullptr : settings.tlsCaFile.c_str();
    options.cacheFolder = settings.tileCacheMb > 0 ? TileCacheFolder() : std::string();
    // Widened before the shift: 4096 MB becomes 4294967296 bytes, which 32 bits cannot hold.
    options.cacheBytes = static_cast<std::uint64_t>(settings.tileCacheMb) << 20;
    options.transport = runTransport;
    options.reports = &runReports;
    return OpenWebFile(url.c_str(), options, reader, why);
}

void StopRunWebFiles() {
    if (runTransport != nullptr) {
        StopHttpTransport(runTransport);
        runTransport = nullptr;
    }
}

bool ReadRemoteScene(const char* url, SceneDescription* scene, std::string* why) {
    RangeReader reader;
    if (!OpenRunWebFile(url, &reader, why)) {
        return false;
    }
    // Checked before the buffer is allocated, so the server's size cannot ask for more memory than
    // the limit: 1048576 bytes pass, 1048577 do not.
    if (reader.size > kMostRemoteSceneBytes) {
        *why = "holds " + std::to_string(reader.size) + " bytes; a scene file holds at most " +
               std::to_string(kMostRemoteSceneBytes) + " (1 MB)";
        CloseRangeReader(&reader);
        return false;
    }
    std::string bytes(static_cast<std::size_t>(reader.size), '\0');
    // An empty file needs no read and counts as read.
    bool read = bytes.empty() || reader.read(reader.state, 0, bytes.size(),
                                             reinterpret_cast<std::uint8_t*>(&bytes[0]), why);
    CloseRangeReader(&reader);
    if (!read) {
        return false;
    }
    // The scene file's reader reads a C file: the text goes through a temporary one.
    std::unique_ptr<std::FILE, ClosedFile> file(PlatformOpenBytesAsFile(bytes));
    if (file == nullptr) {
        *why = "cannot be kept in a temporary file to be read";
        return false;
    }
    SkipByteOrderMark(file.get());
    std::string shown = ShownScenePath(url);
    // A scene with too few items is not refused here; an item left empty is turned down by
    // ResolveSceneItem below.
    if (ReadSceneFile(file.get(), shown.c_str(), scene, why) == kSceneRefused) {
        return false;
    }
    // The heightmap is replaced before the texture is looked at, so a refused texture leaves the
    // scene partly resolved.
    for (auto [item, name] : {std::pair{&scene->heightmapFile, "heightmap"},
                              std::pair{&scene->textureFile, "texture"}}) {
        std::string address;
        if (!ResolveSceneItem(url, *item, &address, why)) {
            *why = std::string("its ") + name + " item " + *why;
            return false;
        }
        *item = address;
    }
    return true;
}

std::string RemoteSceneTitle(const char* url) {
    return EscapedText(WebAddressShown(url)) + " - " + kWindowTitle;
}

std::string ShownScenePath(const char* path) {
    return IsWebAddress(path) ? WebAddressShown(path) : std::string(path);
}
