#include "tests/e2e/x_display.h"

#include "tests/e2e/private_display.h"
#include "tests/support/process_group.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

// The rectangle is not clipped, so it must lie inside the picture.
PixelTally TallyPixels(const Screenshot& shot, int left, int top, int right, int bottom) {
    PixelTally tally;
    std::set<int> colours;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            int r = shot.Red(x, y), g = shot.Green(x, y), b = shot.Blue(x, y);
            tally.black += r == 0 && g == 0 && b == 0;
            tally.pureGreen += r == 0 && g == 255 && b == 0;
            // Packs the three channels into one int so that equal colours collapse in the set:
            // pure green (0, 255, 0) becomes 65280.
            colours.insert((r << 16) | (g << 8) | b);
            tally.total++;
        }
    }
    tally.colours = static_cast<int>(colours.size());
    return tally;
}

// The exit code is dropped, so callers can judge a command only by its text.
std::string RunCommand(const std::string& command) {
    return RunShell(command).output;
}

namespace {

// A line of `xwininfo -root -tree`:  0x400002 "Error": ()  359x100+1+20  +333+242
std::optional<XWindow> ParseTreeLine(const std::string& line, const std::string& title) {
    // The quotes and the colon make the match exact: "Error" does not match a window titled "Error
    // 2".
    std::string quoted = "\"" + title + "\":";
    size_t at = line.find(quoted);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    XWindow window{};
    std::istringstream(line.substr(0, at)) >> std::hex >> window.id;
    size_t size = line.find(')', at);
    int relativeX = 0;
    int relativeY = 0;
    // %d takes the sign as well, so the plus signs need no literals. The sample line gives 359 x
    // 100, the relative offsets 1 and 20, then the screen position 333, 242, which is the one
    // kept.
    if (size == std::string::npos ||
        std::sscanf(line.c_str() + size + 1, " %dx%d%d%d %d%d", &window.width, &window.height,
                    &relativeX, &relativeY, &window.x, &window.y) != 6) {
        return std::nullopt;
    }
    return window;
}

} // namespace

std::optional<std::string> WhyNoDisplay() {
    return WhyNoPrivateDisplay();
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::optional<std::pair<int, int>> ScreenSize() {
    int width = 0;
    int height = 0;
    std::string info = RunCommand("xdpyinfo | grep dimensions");
    if (std::sscanf(info.c_str(), " dimensions: %dx%d", &width, &height) != 2) {
        return std::nullopt;
    }
    return std::make_pair(width, height);
}

namespace {

// The pause between two looks for a window, as the tests have always looked: xwininfo lists a
// window from the moment it is made, before it is shown.
constexpr int kWindowLookIntervalMs = 100;

} // namespace

std::optional<XWindow> FindWindow(const std::string& title, int timeoutMs) {
    std::optional<XWindow> found;
    WaitFor(
        [&] {
            std::istringstream tree(RunCommand("xwininfo -root -tree 2>/dev/null"));
            for (std::string line; std::getline(tree, line) && !found;) {
                found = ParseTreeLine(line, title);
            }
            return found.has_value();
        },
        timeoutMs, kWindowLookIntervalMs);
    return found;
}

std::optional<Screenshot> TakeScreenshot(const XWindow& window) {
    std::string ppm =
        RunCommand("import -window " + std::to_string(window.id) + " -depth 8 ppm:- 2>/dev/null");
    Screenshot shot;
    int maxValue = 0;
    int headerLength = 0;
    // %n is not counted in the result, hence 3. For "P6 400 300 255" it stores 14; one whitespace
    // byte follows and the pixels start at 15. A maximum of 255 means one byte per channel.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxValue,
                    &headerLength) != 3 ||
        maxValue != 255) {
        return std::nullopt;
    }
    size_t bytes = static_cast<size_t>(shot.width) * shot.height * 3;
    // A truncated capture is refused, so the pixel accessors can rely on a full buffer.
    if (ppm.size() < headerLength + 1 + bytes) {
        return std::nullopt;
    }
    shot.rgb.assign(ppm.begin() + headerLength + 1, ppm.begin() + headerLength + 1 + bytes);
    return shot;
}

void ClickAt(int x, int y) {
    RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void MoveMouseBy(int dx, int dy) {
    // The -- keeps a negative offset from being read as an option.
    RunCommand("xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
}

std::optional<std::pair<int, int>> MousePosition() {
    int x = 0;
    int y = 0;
    if (std::sscanf(RunCommand("xdotool getmouselocation").c_str(), "x:%d y:%d", &x, &y) != 2) {
        return std::nullopt;
    }
    return std::make_pair(x, y);
}

std::pair<int, int> ClientCentre(const XWindow& window) {
    return {window.x + window.width / 2, window.y + window.height / 2};
}

bool MouseArrivesAt(std::pair<int, int> point, int timeoutMs) {
    return WaitFor([point] { return MousePosition() == point; }, timeoutMs);
}

void HoldKey(const std::string& key) {
    RunCommand("xdotool keydown " + key);
}

void ReleaseKey(const std::string& key) {
    RunCommand("xdotool keyup " + key);
}

void PressKey(const std::string& key) {
    RunCommand("xdotool key " + key);
}

namespace {

bool WindowExists(unsigned long id) {
    return RunShell("xwininfo -id " + std::to_string(id) + " >/dev/null 2>&1").exitCode == 0;
}

// Whether the window manager has taken the window in: it then sits in the manager's frame
// rather than directly on the root window.
bool IsFramed(unsigned long id) {
    CommandResult tree = RunShell("xwininfo -tree -id " + std::to_string(id) + " 2>/dev/null");
    std::size_t parent = tree.output.find("Parent window id:");
    if (tree.exitCode != 0 || parent == std::string::npos) {
        return false;
    }
    // Only the parent's own line counts, as xwininfo names the root window on another line too.
    std::string line = tree.output.substr(parent, tree.output.find('\n', parent) - parent);
    return line.find("(the root window)") == std::string::npos;
}

// Presses `keys` on the window once the window manager has given it the focus, until the
// window has gone: a key press can be lost while the window manager is still settling the
// focus. The activation waits at most a few seconds, as the window may go meanwhile.
bool PressUntilGone(const XWindow& window, const std::string& keys) {
    const std::string id = std::to_string(window.id);
    for (int attempt = 0; attempt < 5; ++attempt) {
        RunShell("xdotool windowactivate --sync " + id + " key --clearmodifiers " + keys, 5000);
        if (WaitFor([&window] { return !WindowExists(window.id); }, 2000, kWindowLookIntervalMs)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Unlike FindWindow, a timeout of 0 returns nothing without looking.
std::optional<XWindow> FindPlacedWindow(const std::string& title, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<XWindow> seen;
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<XWindow> now = FindWindow(title, 0);
        bool same = now && seen && now->id == seen->id && now->x == seen->x && now->y == seen->y &&
                    now->width == seen->width && now->height == seen->height;
        if (same && IsFramed(now->id)) {
            return now;
        }
        // A miss is stored too, so a window that vanishes must be seen twice again.
        seen = now;
        SleepMs(300);
    }
    return std::nullopt;
}

std::vector<unsigned long> StackedWindows() {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003"
    std::string list = RunCommand("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    std::vector<unsigned long> windows;
    std::size_t at = list.find('#');
    while (at != std::string::npos && (at = list.find("0x", at)) != std::string::npos) {
        windows.push_back(std::stoul(list.substr(at), nullptr, 16));
        at += 2;
    }
    return windows;
}

bool StackedAbove(const XWindow& upper, const XWindow& lower) {
    std::vector<unsigned long> stack = StackedWindows();
    auto upperAt = std::find(stack.begin(), stack.end(), upper.id);
    auto lowerAt = std::find(stack.begin(), stack.end(), lower.id);
    return upperAt != stack.end() && lowerAt != stack.end() && upperAt > lowerAt;
}

bool AnswerBox(const XWindow& box) {
    // Only the id is used, so a box that has moved since it was found is still answered.
    return PressUntilGone(box, "Return");
}

bool CloseAsUser(const XWindow& window) {
    return PressUntilGone(window, "alt+F4");
}

namespace {

// The pause between two screenshots of a poll.
constexpr int kShotIntervalMs = 100;

} // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs, int intervalMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        SleepMs(intervalMs);
    }
    return true;
}

namespace {

// The overlay's lines, in its 800 x 600 space stretched over the window, lie within 26 units of
// the top and 46 of the bottom: these rows hold them at any window size the tests use.
constexpr int kOverlayRowsAtTop = 40;
constexpr int kOverlayRowsAtBottom = 60;
// How long a picture must stay the same to count as still.
constexpr auto kStillTime = std::chrono::milliseconds(300);

// Whether the pixels of the two pictures are the same over the top-left corner they share,
// outside the overlay's rows.
bool SameOverSharedCorner(const Screenshot& a, const Screenshot& b) {
    int width = std::min(a.width, b.width);
    int height = std::min(a.height, b.height);
    for (int y = kOverlayRowsAtTop; y < height - kOverlayRowsAtBottom; ++y) {
        if (!std::equal(a.rgb.begin() + (y * a.width) * 3,
                        a.rgb.begin() + (y * a.width + width) * 3,
                        b.rgb.begin() + (y * b.width) * 3)) {
            return false;
        }
    }
    return true;
}

// Until its first frame a window shows one colour all over: black on Linux, white under Wine;
// every view the tests look at shows at least the grid on the background.
bool ShowsAFrame(const Screenshot& shot) {
    auto first = shot.rgb.begin() + kOverlayRowsAtTop * shot.width * 3;
    auto last = shot.rgb.end() - kOverlayRowsAtBottom * shot.width * 3;
    for (auto pixel = first; pixel < last; pixel += 3) {
        if (!std::equal(pixel, pixel + 3, first)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<Screenshot> PictureWhen(const XWindow& window,
                                      const std::function<bool(const Screenshot&)>& wanted,
                                      int timeoutMs) {
    std::optional<Screenshot> found;
    bool held = WaitFor(
        [&] {
            found = TakeScreenshot(window);
            return found && wanted(*found);
        },
        timeoutMs, kShotIntervalMs);
    return held ? found : std::nullopt;
}

std::optional<Screenshot> StillPictureWhen(const XWindow& window,
                                           const std::function<bool(const Screenshot&)>& wanted,
                                           int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<Screenshot> first;
    std::chrono::steady_clock::time_point firstTaken;
    while (std::chrono::steady_clock::now() < deadline) {
        auto taken = std::chrono::steady_clock::now();
        std::optional<Screenshot> shot = TakeScreenshot(window);
        if (!shot || !wanted(*shot)) {
            first.reset();
        } else if (first && first->width == shot->width && first->height == shot->height &&
                   SameOverSharedCorner(*first, *shot)) {
            if (taken - firstTaken >= kStillTime) {
                return shot;
            }
        } else {
            first = shot;
            firstTaken = taken;
        }
        SleepMs(kShotIntervalMs);
    }
    return std::nullopt;
}

std::optional<Screenshot> SettledPicture(const XWindow& window, int timeoutMs) {
    return StillPictureWhen(window, ShowsAFrame, timeoutMs);
}

std::optional<Screenshot> ChangedPicture(const XWindow& window, const Screenshot& before,
                                         int timeoutMs) {
    return StillPictureWhen(
        window,
        [&before](const Screenshot& shot) {
            return ShowsAFrame(shot) && !SameOverSharedCorner(before, shot);
        },
        timeoutMs);
}

bool WaitForFocus(const XWindow& window, int timeoutMs) {
    const std::string id = std::to_string(window.id);
    return WaitFor([&id] { return RunCommand("xdotool getwindowfocus") == id + "\n"; }, timeoutMs);
}
