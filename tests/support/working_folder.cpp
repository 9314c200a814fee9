#include "tests/support/working_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

InWorkingFolder::InWorkingFolder(const std::string& folder) : previous(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(folder.c_str()), 0);
}

InWorkingFolder::~InWorkingFolder() {
    EXPECT_EQ(chdir(previous), 0);
    std::free(previous);
}
