#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The Windows installer under Wine, run as an administrator's deployment runs it: a silent
// install (/S), then the silent uninstall that the system's list of programs names. What it
// adds is checked where Windows keeps it: the files in Program Files, the Start-menu entry,
// the file types' keys and the uninstall entry (wine reg query); and after the uninstall each
// of them is as it was before, another program's entries for a file type included.

namespace {

namespace fs = std::filesystem;

constexpr int kInstallTimeoutMs = 120000;
constexpr int kUninstallTimeoutMs = 60000;

const char kClasses[] = "HKLM\\Software\\Classes\\";
const char kUninstallKey[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veltra";
// Another program's entries for a file type the installer offers to open, which stay.
const char kOtherProgram[] = "OtherViewer.Tiff";

// A command in the installer's Wine prefix. winemenubuilder, which would copy the Start menu
// and the file types into the user's Linux desktop, is left out.
std::string InPrefix(const std::string& command) {
    return "WINEPREFIX=" + Quoted(VELTRA_WINE_PREFIX) +
           " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' " + command;
}

CommandResult Wine(const std::string& arguments, int timeoutMs = kCommandTimeoutMs) {
    return RunShell(InPrefix("wine " + arguments + " 2>&1"), timeoutMs);
}

// The key and everything under it as `reg query /s` lists it, or the refusal for a missing key.
std::string KeyTree(const std::string& key) {
    return Wine("reg query " + Quoted(key) + " /s").output;
}

// One value of a key: empty when the key or the value is missing.
std::string Value(const std::string& key, const std::string& name) {
    std::string output =
        Wine("reg query " + Quoted(key) + (name.empty() ? " /ve" : " /v " + Quoted(name))).output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::string::size_type type = line.find("REG_SZ");
        if (type != std::string::npos) {
            std::string value = line.substr(type + 6);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r ") + 1);
            return value;
        }
    }
    return "";
}

// The endings of the elevation models the installer offers to open (file_types.cmake).
std::vector<std::string> ElevationModelEndings() {
    std::istringstream words(VELTRA_ELEVATION_MODEL_ENDINGS);
    std::vector<std::string> endings;
    for (std::string ending; words >> ending;) {
        endings.push_back(ending);
    }
    return endings;
}

// Every key the installer writes into, and the other program's file type.
std::vector<std::string> WatchedKeys() {
    std::vector<std::string> keys{kUninstallKey,
                                  std::string(kClasses) + ".scene",
                                  std::string(kClasses) + "Veltra.Scene",
                                  std::string(kClasses) + "Veltra.ElevationModel",
                                  std::string(kClasses) + "Applications\\veltra.exe",
                                  std::string(kClasses) + kOtherProgram,
                                  "HKCU\\Software\\Classes"};
    for (const std::string& ending : ElevationModelEndings()) {
        keys.push_back(kClasses + ending);
    }
    return keys;
}

std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> trees;
    for (const std::string& key : WatchedKeys()) {
        trees[key] = KeyTree(key);
    }
    return trees;
}

fs::path DriveC() {
    return fs::path(VELTRA_WINE_PREFIX) / "drive_c";
}

fs::path InstallFolder() {
    return DriveC() / "Program Files" / "Veltra";
}

fs::path MenuEntry() {
    return DriveC() / "ProgramData/Microsoft/Windows/Start Menu/Programs/Veltra.lnk";
}

// A Windows path of drive C as the Linux path in the prefix.
fs::path OnDriveC(std::string windowsPath) {
    EXPECT_EQ(windowsPath.rfind("C:\\", 0), 0u) << windowsPath;
    std::string rest = windowsPath.substr(3);
    for (char& c : rest) {
        c = c == '\\' ? '/' : c;
    }
    return DriveC() / rest;
}

// The files under `folder` by their paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Whatever names the program where installers write: the program folders, all users' data and
// menus, each user's menus and shortcuts (not the users' temporary and cache folders, where the
// programs and the tests beside this one keep theirs).
std::vector<std::string> LeftNamingVeltra() {
    std::vector<fs::path> places{DriveC() / "Program Files", DriveC() / "Program Files (x86)",
                                 DriveC() / "ProgramData"};
    std::error_code ignored;
    for (const auto& user : fs::directory_iterator(DriveC() / "users", ignored)) {
        places.push_back(user.path() / "AppData/Roaming/Microsoft");
    }
    std::vector<std::string> left;
    for (const fs::path& place : places) {
        for (const auto& entry : fs::recursive_directory_iterator(place, ignored)) {
            std::string name = entry.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            if (name.find("veltra") != std::string::npos) {
                left.push_back(entry.path().string());
            }
        }
    }
    return left;
}

// The files of the uninstallers' copies in the users' temporary folders (~nsuN.tmp), which the
// copy cannot remove while it runs and leaves for the system to remove at its next start.
std::vector<std::string> UninstallerCopies() {
    std::vector<std::string> copies;
    std::error_code ignored;
    for (const auto& user : fs::directory_iterator(DriveC() / "users", ignored)) {
        for (const auto& folder : fs::directory_iterator(user.path() / "Temp", ignored)) {
            if (folder.path().filename().string().rfind("~nsu", 0) != 0) {
                continue;
            }
            for (const auto& file : fs::directory_iterator(folder.path(), ignored)) {
                copies.push_back(folder.path().filename().string() + "\\" +
                                 file.path().filename().string());
            }
        }
    }
    return copies;
}

// Whether a shell link's bytes name `folder` as its working folder: a string of UTF-16
// characters after their count (which Wine counts with the closing null).
bool HasWorkingFolder(const std::string& link, const std::string& folder) {
    std::string characters;
    for (char c : folder) {
        characters += c;
        characters += '\0';
    }
    for (std::size_t at = link.find(characters); at != std::string::npos && at >= 2;
         at = link.find(characters, at + 1)) {
        std::size_t count =
            static_cast<std::uint8_t>(link[at - 2]) | static_cast<std::uint8_t>(link[at - 1]) << 8;
        if (count == folder.size() || count == folder.size() + 1) {
            return true;
        }
    }
    return false;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The program the command of a file type's "open" runs, which must be the installed viewer
// given the file as one argument.
void ExpectOpensWithTheInstalledViewer(const std::string& progId) {
    SCOPED_TRACE(progId);
    std::string command = Value(kClasses + progId + "\\shell\\open\\command", "");
    ASSERT_EQ(command.substr(command.size() - 5), " \"%1\"") << command;
    ASSERT_EQ(command[0], '"') << command;
    std::string program = command.substr(1, command.find('"', 1) - 1);
    EXPECT_TRUE(fs::equivalent(OnDriveC(program), InstallFolder() / "veltra.exe")) << program;
    EXPECT_EQ(Value(kClasses + progId + "\\shell\\open", ""), "Open with Veltra");
}

TEST(WindowsInstaller, InstallsTheZipsFilesWithMenuEntryAndFileTypesAndTheUninstallRemovesThem) {
    ASSERT_FALSE(fs::exists(InstallFolder()))
        << "a failed earlier run left its installation in the prefix: remove " << VELTRA_WINE_PREFIX
        << ", which the next run makes again";
    ASSERT_EQ(Wine("reg add " + Quoted(std::string(kClasses) + ".tif") + " /ve /d " +
                   Quoted(kOtherProgram) + " /f")
                  .exitCode,
              0);
    ASSERT_EQ(Wine("reg add " + Quoted(std::string(kClasses) + ".tif\\OpenWithProgids") + " /v " +
                   Quoted(kOtherProgram) + " /d '' /f")
                  .exitCode,
              0);
    std::map<std::string, std::string> before = Snapshot();

    CommandResult install = Wine(Quoted(VELTRA_WINDOWS_INSTALLER) + " /S", kInstallTimeoutMs);
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // The zip's files, byte for byte, and the uninstaller beside them.
    std::vector<std::string> zipFiles = FilesUnder(VELTRA_WINDOWS_ZIP_FOLDER_PATH);
    std::vector<std::string> expected = zipFiles;
    expected.push_back("Uninstall.exe");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder(InstallFolder()), expected);
    for (const std::string& file : zipFiles) {
        EXPECT_TRUE(FileContents((InstallFolder() / file).string()) ==
                    FileContents(std::string(VELTRA_WINDOWS_ZIP_FOLDER_PATH) + "/" + file))
            << file;
    }
    // The Start-menu entry starts the viewer in its folder, where its scene and options are.
    EXPECT_TRUE(HasWorkingFolder(FileContents(MenuEntry().string()), "C:\\Program Files\\Veltra"));
    if (VELTRA_WINDOWS_ZIP_HAS_IMPORTER) {
        // The installed importer runs from Program Files, started from another folder.
        CommandResult help =
            Wine(Quoted((InstallFolder() / "veltra-import.exe").string()) + " --help");
        EXPECT_EQ(help.exitCode, 0) << help.output;
        EXPECT_NE(help.output.find("veltra-import"), std::string::npos) << help.output;
    }

    // "Open with Veltra" for scene files, which it opens by a double-click while no other
    // program does, and for each elevation model's ending, beside the other program's entry.
    ExpectOpensWithTheInstalledViewer("Veltra.Scene");
    ExpectOpensWithTheInstalledViewer("Veltra.ElevationModel");
    EXPECT_EQ(Value(std::string(kClasses) + ".scene", ""), "Veltra.Scene");
    EXPECT_NE(KeyTree(std::string(kClasses) + ".scene\\OpenWithProgids").find("Veltra.Scene"),
              std::string::npos);
    for (const std::string& ending : ElevationModelEndings()) {
        SCOPED_TRACE(ending);
        std::string offered = KeyTree(kClasses + ending + "\\OpenWithProgids");
        EXPECT_NE(offered.find("Veltra.ElevationModel"), std::string::npos) << offered;
    }
    EXPECT_EQ(Value(std::string(kClasses) + ".tif", ""), kOtherProgram);

    // The entry of the system's list of programs, whose quiet command is run as the system's
    // settings would run it.
    EXPECT_EQ(Value(kUninstallKey, "DisplayName"), "Veltra");
    EXPECT_EQ(Value(kUninstallKey, "DisplayVersion"), VELTRA_VERSION);
    EXPECT_TRUE(fs::equivalent(OnDriveC(Value(kUninstallKey, "InstallLocation")), InstallFolder()));
    std::string quiet = Value(kUninstallKey, "QuietUninstallString");
    ASSERT_EQ(quiet.substr(quiet.size() - 3), " /S") << quiet;
    std::string uninstaller = quiet.substr(1, quiet.find('"', 1) - 1);
    EXPECT_TRUE(fs::equivalent(OnDriveC(uninstaller), InstallFolder() / "Uninstall.exe"));

    // The uninstaller runs a copy of itself from the temporary folder, so that it can remove
    // the original, and returns at once: the copy's work is done once its last step, the
    // uninstall entry, is gone.
    CommandResult uninstall = Wine(Quoted(uninstaller) + " /S", kUninstallTimeoutMs);
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.output;
    EXPECT_TRUE(WaitUntil([] { return Wine("reg query " + Quoted(kUninstallKey)).exitCode != 0; },
                          kUninstallTimeoutMs));

    EXPECT_FALSE(fs::exists(InstallFolder()));
    EXPECT_FALSE(fs::exists(MenuEntry()));
    std::map<std::string, std::string> after = Snapshot();
    for (const auto& [key, tree] : before) {
        EXPECT_EQ(after[key], tree) << key;
    }
    EXPECT_EQ(LeftNamingVeltra(), std::vector<std::string>{});
    std::string removedAtRestart =
        Wine("reg query 'HKLM\\System\\CurrentControlSet\\Control\\Session Manager' "
             "/v PendingFileRenameOperations")
            .output;
    for (const std::string& copy : UninstallerCopies()) {
        EXPECT_NE(removedAtRestart.find(copy), std::string::npos) << copy;
    }

    Wine("reg delete " + Quoted(std::string(kClasses) + ".tif") + " /f");
}

} // namespace
