#include "platform/files.h"

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A folder with a file, a subfolder and, where the system has them, a FIFO or a named pipe
// waiting for a reader that never writes: opening must not block on it.
struct OddFiles {
    // Declared first because the members below create their entries in it; it is also destroyed
    // last.
    TempFolder folder;
    // The length is given because the zero byte would otherwise end the text after two bytes.
    std::string file = folder.Write("terrain.raw", std::string("\x01\x02\x00\x03", 4));
    std::string subfolder = folder.File("textures");
#if defined(_WIN32)
    std::string pipe = "\\\\.\\pipe\\veltra-files-test";
    HANDLE pipeServer =
        CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 16, 16, 0, nullptr);
    std::string device = "NUL";
    ~OddFiles() {
        CloseHandle(pipeServer);
    }
#else
    std::string pipe = folder.File("pipe.raw");
    bool pipeMade = mkfifo(pipe.c_str(), 0644) == 0;
    std::string device = "/dev/null";
#endif
    bool subfolderMade = std::filesystem::create_directory(subfolder);
};

TEST(PlatformFilesTest, ARegularFileOpensForReadingInBinary) {
    OddFiles files;
    // A marker text, to show that a successful open leaves the reason alone.
    std::string why = "unchanged";
    std::FILE* file = PlatformOpenRegularFile(files.file.c_str(), &why);
    ASSERT_NE(file, nullptr);
    char bytes[8];
    // Asking for 8 bytes and getting 4 shows that the file ends there and that the zero byte came
    // through.
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 4u);
    EXPECT_EQ(std::string(bytes, 4), std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(why, "unchanged");
    std::fclose(file);
}

// Bytes handed to the system as a temporary file read back as they were, line ends and zeros
// included, from the start.
TEST(PlatformFilesTest, BytesOpenAsATemporaryFileFromItsStart) {
    for (const std::string& bytes : {std::string("map.tif 1024 512 2 c.tif\r\nsky on\n"),
                                     std::string("\0\xff\n", 3), std::string()}) {
        std::FILE* file = PlatformOpenBytesAsFile(bytes);
        ASSERT_NE(file, nullptr);
        std::string read(bytes.size() + 8, '\x55');
        EXPECT_EQ(std::fread(&read[0], 1, read.size(), file), bytes.size());
        EXPECT_EQ(read.substr(0, bytes.size()), bytes);
        std::fclose(file);
    }
}

TEST(PlatformFilesTest, WhatIsNotARegularFileIsRefusedWithTheReason) {
    OddFiles files;
    ASSERT_TRUE(files.subfolderMade);
#if defined(_WIN32)
    ASSERT_NE(files.pipeServer, INVALID_HANDLE_VALUE);
    const char* pipeReason = "is a pipe, not a regular file";
#else
    ASSERT_TRUE(files.pipeMade);
    const char* pipeReason = "is a FIFO, not a regular file";
#endif
    struct Case {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases = {
        {files.folder.File("missing.raw"), "does not exist"},
        {files.folder.File("missing/terrain.raw"), "does not exist"},
        {files.subfolder, "is a folder, not a file"},
        {files.pipe, pipeReason},
        {files.device, "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        std::FILE* file = PlatformOpenRegularFile(c.path.c_str(), &why);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(why, c.why);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    // The reason is optional: a null pointer for it must still give a plain refusal.
    EXPECT_EQ(PlatformOpenRegularFile(files.subfolder.c_str(), nullptr), nullptr);
}

// A new file is made and written; at a name something already has (a file, a folder, on
// POSIX a link whose target is missing) nothing is made or written through, and the result
// says the name is taken; in a folder that is not there the name is not taken and the reason
// is given.
TEST(PlatformFilesTest, ANewFileIsMadeOnlyWhereNothingHasTheName) {
    OddFiles files;
    ASSERT_TRUE(files.subfolderMade);
    std::string fresh = files.folder.File("shot.png");
    bool taken = true;
    std::string why = "unchanged";
    std::FILE* file = PlatformCreateNewFile(fresh.c_str(), &taken, &why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_FALSE(taken);
    EXPECT_EQ(why, "unchanged");
    EXPECT_EQ(std::fwrite("\x89PNG\r\n", 1, 6, file), 6u);
    EXPECT_EQ(std::fclose(file), 0);

    std::string outside = files.folder.File("outside/target.png");
    std::vector<std::string> takenNames = {fresh, files.file, files.subfolder};
#if !defined(_WIN32)
    std::string link = files.folder.File("link.png");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    std::filesystem::create_directory(files.folder.File("outside"));
    takenNames.push_back(link);
#endif
    for (const std::string& name : takenNames) {
        SCOPED_TRACE(name);
        taken = false;
        EXPECT_EQ(PlatformCreateNewFile(name.c_str(), &taken, nullptr), nullptr);
        EXPECT_TRUE(taken);
    }
    EXPECT_EQ(std::filesystem::file_size(fresh), 6u);
    EXPECT_EQ(std::filesystem::file_size(files.file), 4u);
    EXPECT_FALSE(std::filesystem::exists(outside)) << "written through the link";

    taken = true;
    EXPECT_EQ(PlatformCreateNewFile(files.folder.File("missing/shot.png").c_str(), &taken, &why),
              nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(why, "No such file or directory");
}

} // namespace

namespace {

// A second name for a file, and an atomic rename over a file in place: the importer's commit
// of a scene (tools/import/atomic_output.h) replaces the previous files with these.
TEST(PlatformFilesTest, ALinkNamesTheSameFileAndARenameReplacesInOneStep) {
    TempFolder folder;
    std::string first = folder.Write("first", "1");
    std::string second = folder.Write("second", "22");
    std::string link = folder.File("link");
    ASSERT_TRUE(PlatformLinkFile(first.c_str(), link.c_str()));
    EXPECT_EQ(FileContents(link), "1");
    EXPECT_FALSE(PlatformLinkFile(second.c_str(), link.c_str())) << "a link replaces nothing";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(FileContents(link), "1");

    ASSERT_TRUE(PlatformReplaceFile(second.c_str(), first.c_str()));
    EXPECT_EQ(FileContents(first), "22");
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(FileContents(link), "1") << "the link keeps the replaced file";
    EXPECT_FALSE(PlatformReplaceFile(second.c_str(), first.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

// The --view cache tells a changed input by its size and its time of change.
TEST(PlatformFilesTest, AFileStampIsItsSizeAndTimeOfChange) {
    TempFolder folder;
    std::string file = folder.Write("dem.asc", "12345");
    long long size = 0;
    long long seconds = 0;
    long nanoseconds = -1;
    ASSERT_TRUE(PlatformFileStamp(file.c_str(), &size, &seconds, &nanoseconds));
    EXPECT_EQ(size, 5);
    long long now = static_cast<long long>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(now), 120.0);
    EXPECT_GE(nanoseconds, 0);
    EXPECT_LT(nanoseconds, 1000000000L);

    auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(file, earlier);
    long long earlierSeconds = 0;
    ASSERT_TRUE(PlatformFileStamp(file.c_str(), &size, &earlierSeconds, &nanoseconds));
    EXPECT_NEAR(static_cast<double>(seconds - earlierSeconds), 48.0 * 3600.0, 120.0);
    EXPECT_FALSE(PlatformFileStamp(folder.File("missing").c_str(), &size, &seconds, &nanoseconds));
}

} // namespace
