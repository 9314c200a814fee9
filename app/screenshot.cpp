/*
 * Copies the current frame out of OpenGL and saves it as a PNG under a name made from the local
 * time. TakeScreenshot reads the pixels, has a folder chosen and hands both to SaveScreenshot,
 * which looks for a free name and writes the file. It needs the rendering context to be current,
 * and reports success and failure alike through the diagnostics.
 */
#include "app/screenshot.h"

#include "media/diagnostics.h"
#include "media/escaped_text.h"
#include "media/png_writer.h"
#include "platform/user_folders.h"

#include "platform/gl.h"

#include <vector>

namespace {

// More screenshots than this in one second are not told apart.
constexpr int kMaxScreenshotsASecond = 1000;

std::string InFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, and a folder ending in a slash, the root included, gets
    // no second one.
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

} // namespace

std::string ChooseScreenshotFolder(const std::string& setting) {
    // A folder from the settings is taken as it stands; if it cannot be used, the write fails and
    // says so, instead of the picture landing elsewhere.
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
    std::string working = PlatformWorkingFolder();
    if (PlatformCanMakeFilesIn(working)) {
        return working;
    }
    // May be empty when no home folder is known, which SaveScreenshot turns into a refusal.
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

bool SaveScreenshot(const std::string& folder, const std::tm& time, int width, int height,
                    const std::uint8_t* pixels, std::string* written, std::string* why) {
    if (folder.empty()) {
        *why = "no folder to write it in (no home folder is set)";
        return false;
    }
    std::string path;
    for (int number = 1; number <= kMaxScreenshotsASecond; ++number) {
        path = InFolder(folder, ScreenshotFileName(time, number));
        // The first name not yet taken wins, so a second picture within the same second does not
        // replace the first.
        if (!PlatformPathExists(path)) {
            break;
        }
    }
    std::string reason;
    if (!WritePng(path.c_str(), width, height, 3, pixels, &reason)) {
        *why = EscapedText(path) + " cannot be written: " + reason;
        return false;
    }
    *written = path;
    return true;
}

void TakeScreenshot(const std::string& folderSetting, int width, int height) {
    if (width < 1 || height < 1) {
        WriteDiagnostic("no screenshot written: the window has no pixels.");
        return;
    }
    // Three bytes a pixel; the cast comes first so that the whole product is computed as
    // std::size_t and not as int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // OpenGL pads rows to 4 bytes by default: a width of 5 would take 16 bytes a row instead of 15
    // and run past the end of `pixels`. The push and pop around it keep the change from later
    // reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    std::time_t now = std::time(nullptr);
    // Copied at once, because localtime returns a pointer to storage that a later call may
    // overwrite.
    std::tm local = *std::localtime(&now);
    std::string written;
    std::string why;
    if (SaveScreenshot(ChooseScreenshotFolder(folderSetting), local, width, height, pixels.data(),
                       &written, &why)) {
        WriteDiagnostic("screenshot written to %s", EscapedText(written).c_str());
    } else {
        WriteDiagnostic("no screenshot written: %s", why.c_str());
    }
}
