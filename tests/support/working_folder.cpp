/*
 * Switches the working directory of the whole process, so nested objects must end in reverse
 * order.
 */
#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

InWorkingFolder::InWorkingFolder(const std::string& folder)
    : previous(std::filesystem::current_path().string()) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    EXPECT_FALSE(error) << folder << ": " << error.message();
}

// The error_code overload reports a failed return without throwing from the destructor.
InWorkingFolder::~InWorkingFolder() {
    std::error_code error;
    std::filesystem::current_path(previous, error);
    EXPECT_FALSE(error) << previous << ": " << error.message();
}
