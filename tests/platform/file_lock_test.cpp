#include "platform/file_lock.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The lock of an import's output folder, which tells the tidying of killed imports whether an
// import still runs. A second holder asks through a handle of its own, as another process
// does.
TEST(PlatformFileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    TempFolder folder;
    std::string path = folder.File(".veltra-import.7.lock");
    int first = -1;
    ASSERT_EQ(PlatformTakeFileLock(path, false, &first), FileLockResult::Taken);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    int second = -1;
    EXPECT_EQ(PlatformTakeFileLock(path, false, &second), FileLockResult::HeldElsewhere);
    EXPECT_EQ(second, -1);

    PlatformDropFileLock(first, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(PlatformTakeFileLock(path, true, &second), FileLockResult::Taken);
    PlatformDropFileLock(second, path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlatformFileLockTest, NoLockWhereNoFileCanBeMade) {
    TempFolder folder;
    int handle = -1;
    EXPECT_EQ(PlatformTakeFileLock(folder.File("missing/folder.lock"), false, &handle),
              FileLockResult::Failed);
    EXPECT_EQ(handle, -1);
}

} // namespace
