#include "tests/packaging/installed_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The package the Release build made, or an empty path.
std::string PackagePath() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(VELTRA_RELEASE_BUILD "/package", error)) {
        if (entry.path().extension() == ".deb") {
            return entry.path().string();
        }
    }
    return "";
}

std::string Field(const std::string& package, const std::string& name) {
    std::string value = RunShell("dpkg-deb -f " + Quoted(package) + " " + name).output;
    return value.substr(0, value.find_last_not_of('\n') + 1);
}

// The package names in a Depends field, without versions or alternatives' bars.
std::set<std::string> DependedNames(const std::string& depends) {
    std::set<std::string> names;
    std::string item;
    std::istringstream items(depends);
    while (std::getline(items, item, ',')) {
        std::istringstream alternatives(item);
        std::string alternative;
        while (std::getline(alternatives, alternative, '|')) {
            std::istringstream words(alternative);
            std::string name;
            words >> name;
            names.insert(name);
        }
    }
    return names;
}

class ReleasePackage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(package.empty()) << "no package was made"; }
    std::string package = PackagePath();
};

// Every path of the package, as `dpkg-deb -c` lists it, is a path of the install with the
// prefix /usr, and the other way round; every entry belongs to root.
TEST_F(ReleasePackage, ContentsMatchTheInstall) {
    InstalledTree tree;
    ASSERT_TRUE(tree.Installed());
    CommandResult listing = RunShell("dpkg-deb -c " + Quoted(package));
    ASSERT_EQ(listing.exitCode, 0);
    std::set<std::string> packaged;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        if (path.rfind("./", 0) == 0 && path != "./") {
            packaged.insert(path.substr(2));
        }
    }
    EXPECT_EQ(packaged, tree.Paths());
}

TEST_F(ReleasePackage, ControlNamesTheRuntimeLibrariesTheVersionAndADescription) {
    std::set<std::string> depends = DependedNames(Field(package, "Depends"));
    for (const char* library : {"libsdl2-2.0-0", "libgl1", "libglu1-mesa"}) {
        EXPECT_EQ(depends.count(library), 1u) << library << " in " << Field(package, "Depends");
    }
    EXPECT_EQ(Field(package, "Package"), "veltra");
    EXPECT_EQ(Field(package, "Version"), VELTRA_VERSION);
    std::string architecture = RunShell("dpkg --print-architecture").output;
    EXPECT_EQ(Field(package, "Architecture") + "\n", architecture);
    std::string description = Field(package, "Description");
    EXPECT_EQ(description.rfind("real-time terrain viewer\n Veltra turns", 0), 0u) << description;
}

// Lintian finds no error and no warning (its informational notes are listed in the README).
TEST_F(ReleasePackage, LintianFindsNoErrorOrWarning) {
    CommandResult lintian =
        RunShell("lintian --fail-on error,warning " + Quoted(package) + " 2>&1");
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
}

} // namespace
