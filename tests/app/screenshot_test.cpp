#include "app/frame.h"
#include "app/screenshot.h"
#include "platform/messages.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/environment_variable.h"
#include "tests/support/file_contents.h"
#include "tests/support/key_messages.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"

#include "platform/gl.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A home folder, the desktop's configuration and a working folder under one temporary folder;
// the desktop's pictures folder is set when `pictures` is not empty.
struct UserFolders {
    TempFolder root;
    std::string home = root.File("home");
    std::string config = root.File("config");
    std::string work = root.File("work");

    UserFolders() {
        for (const std::string& folder : {home, config, work}) {
            mkdir(folder.c_str(), 0755);
        }
    }
    void SetPicturesFolder(const std::string& path) const {
        root.Write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + path + "\"\n");
    }
};

TEST(ScreenshotFolder, FollowsTheSettingThenThePicturesFolderThenTheFallbacks) {
    struct Case {
        const char* what;
        std::string setting;
        std::string picturesSetting; // relative to the home folder; empty for none
        std::vector<std::string> homeFolders;
        bool workingFolderRemoved;
        std::string expected; // "home/...", "work" or an absolute path
    };
    const std::vector<Case> cases = {
        {"the setting first",
         "/some/where",
         "Bilder",
         {"Bilder", "Pictures"},
         false,
         "/some/where"},
        {"the desktop's pictures folder",
         "",
         "Bilder",
         {"Bilder", "Pictures"},
         false,
         "home/Bilder"},
        {"no pictures folder set: $HOME/Pictures", "", "", {"Pictures"}, false, "home/Pictures"},
        {"the pictures folder is gone: $HOME/Pictures",
         "",
         "Gone",
         {"Pictures"},
         false,
         "home/Pictures"},
        {"no Pictures either: the home folder, not the working folder",
         "",
         "Gone",
         {},
         false,
         "home"},
        {"the working folder removed: the home folder", "", "", {}, true, "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserFolders folders;
        if (!c.picturesSetting.empty()) {
            folders.SetPicturesFolder(folders.home + "/" + c.picturesSetting);
        }
        for (const std::string& name : c.homeFolders) {
            mkdir((folders.home + "/" + name).c_str(), 0755);
        }
        EnvironmentVariable home("HOME", folders.home.c_str());
        EnvironmentVariable config("XDG_CONFIG_HOME", folders.config.c_str());
        InWorkingFolder work(folders.work);
        if (c.workingFolderRemoved) {
            ASSERT_EQ(rmdir(folders.work.c_str()), 0);
        }
        std::string expected = c.expected[0] == '/' ? c.expected : folders.root.File(c.expected);
        EXPECT_EQ(ChooseScreenshotFolder(c.setting), expected);
    }
}

// The second all the shots of these tests are taken in.
std::tm ShotTime() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 21;
    time.tm_hour = 5;
    time.tm_min = 4;
    time.tm_sec = 3;
    return time;
}

// Files are named after the second they were taken in; a second and third in that second get
// a number. A folder that cannot be written, even by the superuser (its parent is a regular
// file), writes nothing and says why.
TEST(ScreenshotFolder, NamesEachShotOfASecondApartAndSaysWhyNoneCouldBeWritten) {
    TempFolder folder;
    const std::tm time = ShotTime();
    const std::uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::vector<std::string> written;
    for (int shot = 0; shot < 3; ++shot) {
        std::string path;
        std::string why;
        ASSERT_TRUE(SaveScreenshot(folder.Path(), time, 2, 2, pixels, &path, &why)) << why;
        written.push_back(path);
    }
    EXPECT_EQ(written, (std::vector<std::string>{folder.File("veltra-20261221-050403.png"),
                                                 folder.File("veltra-20261221-050403-2.png"),
                                                 folder.File("veltra-20261221-050403-3.png")}));
    PngPicture picture = ReadPng(written[0]);
    ASSERT_TRUE(picture.valid);
    // Rows from the top: the second stored row first.
    EXPECT_EQ(picture.Pixel(0, 0)[2], 255);
    EXPECT_EQ(picture.Pixel(0, 1)[0], 255);

    std::string file = folder.Write("file.txt", "not a folder");
    std::string path;
    std::string why;
    EXPECT_FALSE(SaveScreenshot(file + "/shots", time, 2, 2, pixels, &path, &why));
    EXPECT_EQ(why, file + "/shots/veltra-20261221-050403.png cannot be written: Not a directory");
    EXPECT_EQ(FolderContents(folder.Path()).size(), 4u);
}

// Two viewers sharing a folder, as two threads: each writes 40 shots in the same second at
// once, every shot a picture of its own. Each shot is made under a name of its own, so every
// one of the 80 pictures is in the folder, none written over by the other writer's.
TEST(ScreenshotFolder, TwoWritersInOneSecondBothKeepEveryPicture) {
    TempFolder folder;
    constexpr int kShots = 40;
    constexpr int kSide = 96;
    std::atomic<int> ready{0};
    std::vector<std::string> failures[2];
    auto write = [&](int writer) {
        std::vector<std::uint8_t> pixels(kSide * kSide * 3);
        ++ready;
        while (ready.load() < 2) {
        }
        for (int shot = 0; shot < kShots; ++shot) {
            // Red and green say whose shot it is; the rest is noise, so that compressing takes
            // a while.
            for (std::size_t at = 0; at < pixels.size(); ++at) {
                pixels[at] = static_cast<std::uint8_t>(at * 7919 + shot * 31);
            }
            pixels[0] = static_cast<std::uint8_t>(writer);
            pixels[1] = static_cast<std::uint8_t>(shot);
            std::string path;
            std::string why;
            if (!SaveScreenshot(folder.Path(), ShotTime(), kSide, kSide, pixels.data(), &path,
                                &why)) {
                failures[writer].push_back(why);
            }
        }
    };
    std::thread first(write, 0);
    std::thread second(write, 1);
    first.join();
    second.join();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    std::vector<std::string> names = FolderContents(folder.Path());
    EXPECT_EQ(names.size(), 2u * kShots);
    std::set<std::pair<int, int>> found;
    for (const std::string& name : names) {
        PngPicture picture = ReadPng(folder.File(name));
        ASSERT_TRUE(picture.valid) << name;
        // The first pixel of the rows from the bottom is the last row's first in the file.
        const std::uint8_t* first = picture.Pixel(0, kSide - 1);
        found.insert({first[0], first[1]});
    }
    EXPECT_EQ(found.size(), 2u * kShots) << "pictures written over";
}

// Whatever already has the next name is left as it is and passed over, the picture going to
// the name after: a link whose target is missing (the target, outside the folder, is not
// made), a link to a file outside the folder (not written), a folder and a file.
TEST(ScreenshotFolder, WhatHasTheNextNameIsPassedOverAndNeverWrittenThrough) {
    const std::uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    const std::string first = "veltra-20261221-050403.png";
    const std::string second = "veltra-20261221-050403-2.png";
    enum class Planted { DanglingLink, LinkToAFile, Folder, File };
    const std::vector<std::pair<const char*, Planted>> cases = {
        {"a link to a missing file outside", Planted::DanglingLink},
        {"a link to a file outside", Planted::LinkToAFile},
        {"a folder", Planted::Folder},
        {"a file", Planted::File},
    };
    for (const auto& [what, planted] : cases) {
        SCOPED_TRACE(what);
        TempFolder folder;
        TempFolder outside;
        std::string target = outside.File("target.png");
        if (planted == Planted::LinkToAFile) {
            outside.Write("target.png", "outside");
        }
        if (planted == Planted::DanglingLink || planted == Planted::LinkToAFile) {
            ASSERT_EQ(symlink(target.c_str(), folder.File(first).c_str()), 0);
        } else if (planted == Planted::Folder) {
            ASSERT_EQ(mkdir(folder.File(first).c_str(), 0755), 0);
        } else {
            folder.Write(first, "kept");
        }
        std::string path;
        std::string why;
        ASSERT_TRUE(SaveScreenshot(folder.Path(), ShotTime(), 2, 2, pixels, &path, &why)) << why;
        EXPECT_EQ(path, folder.File(second));
        EXPECT_TRUE(ReadPng(path).valid);
        // Sorted, "-2" before ".png".
        EXPECT_EQ(FolderContents(folder.Path()), (std::vector<std::string>{second, first}));
        struct stat status;
        ASSERT_EQ(lstat(folder.File(first).c_str(), &status), 0);
        if (planted == Planted::DanglingLink) {
            EXPECT_TRUE(S_ISLNK(status.st_mode));
            EXPECT_TRUE(FolderContents(outside.Path()).empty()) << "the link's target was made";
        } else if (planted == Planted::LinkToAFile) {
            EXPECT_EQ(FileContents(target), "outside");
        } else if (planted == Planted::File) {
            EXPECT_EQ(FileContents(folder.File(first)), "kept");
        }
    }
}

// With every name of the second taken, nothing is written and nothing replaced: the reason
// says so.
TEST(ScreenshotFolder, WithEveryNameOfTheSecondTakenNothingIsReplaced) {
    TempFolder folder;
    for (int number = 1; number <= 1000; ++number) {
        folder.Write(ScreenshotFileName(ShotTime(), number), "kept " + std::to_string(number));
    }
    const std::uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::string path;
    std::string why;
    EXPECT_FALSE(SaveScreenshot(folder.Path(), ShotTime(), 2, 2, pixels, &path, &why));
    EXPECT_EQ(why, "all 1000 names of this second are taken in " + folder.Path() +
                       " (veltra-20261221-050403.png to veltra-20261221-050403-1000.png), and "
                       "none is replaced");
    EXPECT_EQ(path, "");
    EXPECT_EQ(FolderContents(folder.Path()).size(), 1000u);
    for (int number : {1, 2, 999, 1000}) {
        EXPECT_EQ(FileContents(folder.File(ScreenshotFileName(ShotTime(), number))),
                  "kept " + std::to_string(number));
    }
}

using Screenshot = ShellFixture;

std::vector<GLubyte> BackBuffer(int width, int height) {
    std::vector<GLubyte> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The PNG's pixels from the top, as glReadPixels gives them from the bottom.
std::vector<GLubyte> BottomUp(const PngPicture& picture) {
    std::vector<GLubyte> pixels;
    for (int y = static_cast<int>(picture.height) - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.Pixel(0, y);
        pixels.insert(pixels.end(), row, row + picture.width * 3);
    }
    return pixels;
}

// The file named by the diagnostics line after a frame with F12 pressed, or "" for none;
// `line` is every line the frame wrote.
std::string FrameWithScreenshot(std::string* line) {
    CapturedDiagnostics diagnostics;
    DrawFrame();
    *line = diagnostics.Text();
    const std::string start = "veltra: screenshot written to ";
    if (diagnostics.Lines().size() != 1 || line->rfind(start, 0) != 0) {
        return "";
    }
    return diagnostics.Lines()[0].substr(start.size());
}

// Without F12 nothing is written. With it, the frame's picture is written before the swap, as
// glReadPixels reads it, and one line names the file; the keys panel is not in it.
TEST_F(Screenshot, F12WritesTheFramesPixelsAndNothingElseWritesAFile) {
    TempFolder folder;
    appContext.settings.screenshotFolder = folder.Path();
    appContext.camera.Place(0, 30, 40, 0, 0, 0, 0, 1, 0);
    for (int frame = 0; frame < 3; ++frame) {
        DrawFrame();
    }
    EXPECT_TRUE(FolderContents(folder.Path()).empty());

    Press(PressedKey::F12);
    std::string line;
    std::string path = FrameWithScreenshot(&line);
    ASSERT_FALSE(path.empty()) << line;
    std::vector<GLubyte> frame = BackBuffer(kWidth, kHeight);
    PngPicture shot = ReadPng(path);
    ASSERT_TRUE(shot.valid);
    EXPECT_EQ(shot.width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(shot.height, static_cast<std::uint32_t>(kHeight));
    EXPECT_EQ(shot.channels, 3);
    EXPECT_EQ(BottomUp(shot), frame);

    Press(PressedKey::F1);
    Press(PressedKey::F12);
    path = FrameWithScreenshot(&line);
    ASSERT_FALSE(path.empty()) << line;
    EXPECT_NE(BackBuffer(kWidth, kHeight), frame) << "the panel is on the screen";
    EXPECT_EQ(BottomUp(ReadPng(path)), frame) << "but not in the screenshot";
    DrawFrame();
    EXPECT_EQ(FolderContents(folder.Path()).size(), 2u);
}

TEST_F(Screenshot, AFolderThatCannotBeWrittenGetsOneLineSayingWhy) {
    TempFolder folder;
    std::string file = folder.Write("file.txt", "");
    appContext.settings.screenshotFolder = file + "/shots";
    Press(PressedKey::F12);
    std::string line;
    EXPECT_EQ(FrameWithScreenshot(&line), "");
    EXPECT_EQ(line.rfind("veltra: no screenshot written: " + file + "/shots/veltra-", 0), 0u)
        << line;
    EXPECT_NE(line.find(".png cannot be written: Not a directory\n"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

} // namespace
