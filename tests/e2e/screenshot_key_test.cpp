#include "tests/e2e/viewer_session.h"
#include "tests/support/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The one PNG file in `folder`, waiting up to `timeoutMs` for it; "" when none came.
std::string WaitForPng(const std::string& folder, int timeoutMs) {
    std::string found;
    WaitFor(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path().extension() == ".png") {
                    found = entry.path().string();
                }
            }
            return !found.empty();
        },
        timeoutMs);
    return found;
}

// F12 in the real viewer writes the picture on the screen into the screenshot folder: the
// shipped landscape, as the window shows it, with one line naming the file.
TEST(ViewerScreenshot, F12WritesAPngOfTheTerrainOnTheScreen) {
    SKIP_WITHOUT_DISPLAY();
    std::string options = std::string(ViewerSession::kOptions) + "\nscreenshot-folder shots\n";
    ViewerSession viewer(true, options);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow& window = *viewer.Window();
    std::string shots = viewer.Folder().File("shots");
    ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
    // Started, and drawing the view that F12 is to write.
    ASSERT_TRUE(SettledPicture(window, kPictureTimeoutMs));
    RunCommand("xdotool windowactivate --sync " + std::to_string(window.id) + " key F12");
    std::string path = WaitForPng(shots, 10000);
    ASSERT_FALSE(path.empty()) << viewer.ErrorOutput();
    std::optional<Screenshot> screen = TakeScreenshot(window);
    ASSERT_TRUE(screen);
    // The line comes once the file is whole.
    std::string name = std::filesystem::path(path).filename().string();
    const std::string written = "veltra: screenshot written to shots/" + name + "\n";
    EXPECT_TRUE(WaitFor([&] { return viewer.ErrorOutput().find(written) != std::string::npos; },
                        kPictureTimeoutMs))
        << viewer.ErrorOutput();
    PngPicture shot = ReadPng(path);
    ASSERT_TRUE(shot.valid);
    ASSERT_EQ(shot.width, static_cast<std::uint32_t>(ViewerSession::kWidth));
    ASSERT_EQ(shot.height, static_cast<std::uint32_t>(ViewerSession::kHeight));
    // The terrain: most of the picture lit, in many colours; and the same picture as the
    // window's, pixel for pixel, away from the frame-rate digits at the bottom and the keys
    // hint at the top, which the file leaves out.
    int lit = 0;
    long difference = 0;
    int compared = 0;
    std::set<int> colours;
    for (int y = 0; y < ViewerSession::kHeight; y += 2) {
        for (int x = 0; x < ViewerSession::kWidth; x += 2) {
            const std::uint8_t* pixel = shot.Pixel(x, y);
            lit += pixel[0] + pixel[1] + pixel[2] > 60 ? 1 : 0;
            colours.insert(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
            if (y >= 40 && y < ViewerSession::kHeight - 40) {
                for (int c = 0; c < 3; ++c) {
                    difference += std::abs(pixel[c] - screen->rgb[(y * screen->width + x) * 3 + c]);
                }
                compared += 3;
            }
        }
    }
    int sampled = (ViewerSession::kWidth / 2) * (ViewerSession::kHeight / 2);
    EXPECT_GT(lit, sampled / 3);
    EXPECT_GT(colours.size(), 500u);
    EXPECT_LT(static_cast<double>(difference) / compared, 2.0);
}

} // namespace
