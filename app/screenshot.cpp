#include "app/screenshot.h"

#include "media/diagnostics.h"
#include "media/escaped_text.h"
#include "media/png_writer.h"
#include "platform/files.h"
#include "platform/user_folders.h"

#include "platform/gl.h"

#include <cstdio>
#include <vector>

namespace {

// More screenshots than this in one second are not told apart.
constexpr int kMaxScreenshotsASecond = 1000;

// Joined with the system's own separator, so that a Windows path has no forward slash among
// its backslashes.
std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == kPathSeparator) {
        return folder + name;
    }
    return folder + kPathSeparator + name;
}

} // namespace

std::string ChooseScreenshotFolder(const std::string& setting) {
    if (!setting.empty()) {
        return setting;
    }
    std::string pictures = PlatformPicturesFolder();
    if (PlatformIsFolder(pictures)) {
        return pictures;
    }
    std::string home = PlatformHomeFolder();
    if (!home.empty() && PlatformIsFolder(InFolder(home, "Pictures"))) {
        return InFolder(home, "Pictures");
    }
    return home;
}

std::string ScreenshotFileName(const std::tm& time, int number) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &time);
    std::string name = std::string("veltra-") + stamp;
    // The first picture of a second has no number; the next ones end in "-2", "-3" and so on.
    if (number > 1) {
        name += "-" + std::to_string(number);
    }
    return name + ".png";
}

// Each name is tried by making the file, never by asking first whether it is there: another
// viewer writing into the same folder in the same second then takes the next name, and a link
// planted at a name is passed over rather than written through.
bool SaveScreenshot(const std::string& folder, const std::tm& time, int width, int height,
                    const std::uint8_t* pixels, std::string* written, std::string* why) {
    if (folder.empty()) {
        *why = "no folder to write it in (no home folder is set)";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(width, height, 3, pixels, &bytes, why)) {
        return false;
    }
    for (int number = 1; number <= kMaxScreenshotsASecond; ++number) {
        std::string path = InFolder(folder, ScreenshotFileName(time, number));
        bool taken = false;
        std::string reason;
        std::FILE* file = PlatformCreateNewFile(path.c_str(), &taken, &reason);
        if (file == nullptr && taken) {
            continue;
        }
        if (file == nullptr || !WriteAndClose(file, path.c_str(), bytes, &reason)) {
            *why = EscapedPath(path) + " cannot be written: " + reason;
            return false;
        }
        *written = path;
        return true;
    }
    *why = "all " + std::to_string(kMaxScreenshotsASecond) + " names of this second are taken in " +
           EscapedPath(folder) + " (" + ScreenshotFileName(time, 1) + " to " +
           ScreenshotFileName(time, kMaxScreenshotsASecond) + "), and none is replaced";
    return false;
}

std::string TakeScreenshot(const std::string& folderSetting, int width, int height) {
    if (width < 1 || height < 1) {
        WriteDiagnostic("no screenshot written: the window has no pixels.");
        return "";
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    std::string written;
    std::string why;
    if (SaveScreenshot(ChooseScreenshotFolder(folderSetting), local, width, height, pixels.data(),
                       &written, &why)) {
        WriteDiagnostic("screenshot written to %s", EscapedPath(written).c_str());
        return written.substr(PlatformFolderPart(written).size());
    }
    WriteDiagnostic("no screenshot written: %s", why.c_str());
    return "";
}
