#include "tests/e2e/viewer_session.h"
#include "tests/support/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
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

// The mean difference of two pictures of the window over the band along the bottom right in
// which "Saved NAME" shows (32 glyphs of 16 pixels, 10 pixels in from the corner).
double NoticeBandDifference(const Screenshot& a, const Screenshot& b) {
    long difference = 0;
    long compared = 0;
    for (int y = ViewerSession::kHeight - 30; y < ViewerSession::kHeight - 5; ++y) {
        for (int x = ViewerSession::kWidth - 10 - 32 * 16; x < ViewerSession::kWidth - 5; ++x) {
            difference += std::abs(a.Red(x, y) - b.Red(x, y)) +
                          std::abs(a.Green(x, y) - b.Green(x, y)) +
                          std::abs(a.Blue(x, y) - b.Blue(x, y));
            compared += 3;
        }
    }
    return static_cast<double>(difference) / compared;
}

// F12 in the real viewer writes the picture on the screen into the screenshot folder: the
// shipped landscape, as the window shows it, with one line naming the file. The window then
// shows "Saved NAME" for two seconds, which the file leaves out.
TEST(ViewerScreenshot, F12WritesAPngOfTheTerrainOnTheScreen) {
    SKIP_WITHOUT_DISPLAY();
    std::string options = std::string(ViewerSession::kOptions) + "\nscreenshot-folder shots\n";
    ViewerSession viewer(true, options);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow& window = *viewer.Window();
    std::string shots = viewer.Folder().File("shots");
    ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
    // Started, and drawing the view that F12 is to write.
    std::optional<Screenshot> before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    RunCommand("xdotool windowactivate --sync " + std::to_string(window.id) + " key F12");
    EXPECT_TRUE(PictureWhen(
        window, [&](const Screenshot& now) { return NoticeBandDifference(now, *before) > 10; },
        2000))
        << "no notice in the window after F12";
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
    Screenshot file{static_cast<int>(shot.width), static_cast<int>(shot.height), {}};
    for (int y = 0; y < ViewerSession::kHeight; ++y) {
        for (int x = 0; x < ViewerSession::kWidth; ++x) {
            file.rgb.insert(file.rgb.end(), shot.Pixel(x, y), shot.Pixel(x, y) + 3);
        }
    }
    EXPECT_LT(NoticeBandDifference(file, *before), 2.0) << "the file holds no notice";
    EXPECT_TRUE(PictureWhen(
        window, [&](const Screenshot& now) { return NoticeBandDifference(now, *before) < 2.0; },
        kPictureTimeoutMs))
        << "the notice stays";
}

} // namespace
