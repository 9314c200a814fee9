#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// F12's screenshot: what the frame has drawn so far, read before the buffers are swapped and
// written as a PNG file into the screenshot folder.

// The folder screenshots go to: the screenshot-folder setting when it names one (relative to
// the working folder); else the user's pictures folder; else $HOME/Pictures when it is a
// folder; else the home folder. Never the working folder by itself: the viewer often runs in
// its installed scene folder, which it never writes into.
std::string ChooseScreenshotFolder(const std::string& setting);

// "veltra-YYYYMMDD-HHMMSS.png" for the first screenshot of a second (`number` 1), then
// "veltra-YYYYMMDD-HHMMSS-2.png" and so on.
std::string ScreenshotFileName(const std::tm& time, int number);

// Writes `width` x `height` RGB pixels, rows from the bottom up, as a new file under the first
// name of the second `time` that nothing in `folder` has (platform/files.h: never replacing a
// file, never writing through a link), and gives its path in `written`; false with `why` (the
// path escaped for the terminal, and the cause, or that every name of the second is taken)
// when no file could be written.
bool SaveScreenshot(const std::string& folder, const std::tm& time, int width, int height,
                    const std::uint8_t* pixels, std::string* written, std::string* why);

// Reads the back buffer's `width` x `height` pixels and saves them in the folder the setting
// gives; one line on standard error names the file written, or says why none could be.
// Returns the file's name without its folder, or "" when none was written.
std::string TakeScreenshot(const std::string& folderSetting, int width, int height);
