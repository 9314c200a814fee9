#include "tests/packaging/installed_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Field(const std::string& package, const std::string& name) {
    std::string value = RunShell("dpkg-deb -f " + Quoted(package) + " " + name).output;
    return value.substr(0, value.find_last_not_of('\n') + 1);
}

// The packages the Release build made, by the name in their control files.
std::map<std::string, std::string> MadePackages() {
    std::map<std::string, std::string> packages;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(VELTRA_RELEASE_BUILD "/package", error)) {
        if (entry.path().extension() == ".deb") {
            packages[Field(entry.path().string(), "Package")] = entry.path().string();
        }
    }
    return packages;
}

// The packages the build must make: the viewer's, and the import tool's when it is built.
std::set<std::string> ExpectedPackageNames() {
    std::set<std::string> names = {"veltra"};
    if (VELTRA_HAS_IMPORT) {
        names.insert("veltra-import");
    }
    return names;
}

// The package a file of the install belongs to: the import tool, its manual page and its doc
// folder go into veltra-import, everything else into veltra.
std::string OwningPackage(const std::string& path) {
    bool import = path == "usr/bin/veltra-import" ||
                  path == "usr/share/man/man1/veltra-import.1.gz" ||
                  path == "usr/share/applications/veltra-import.desktop" ||
                  path.rfind("usr/share/doc/veltra-import/", 0) == 0;
    return import ? "veltra-import" : "veltra";
}

bool IsFolder(const std::string& path) {
    return !path.empty() && path.back() == '/';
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

bool NamesGdal(const std::set<std::string>& names) {
    for (const std::string& name : names) {
        if (name.rfind("libgdal", 0) == 0) {
            return true;
        }
    }
    return false;
}

class ReleasePackages : public ::testing::Test {
protected:
    void SetUp() override {
        std::set<std::string> made;
        for (const auto& [name, path] : packages) {
            made.insert(name);
        }
        ASSERT_EQ(made, ExpectedPackageNames()) << "the packages made";
    }
    std::map<std::string, std::string> packages = MadePackages();
};

// The paths of a package, as `dpkg-deb -c` lists them, relative to the root ("usr/bin/veltra",
// folders with a trailing slash); every entry must belong to root.
std::set<std::string> PackagedPaths(const std::string& package) {
    CommandResult listing = RunShell("dpkg-deb -c " + Quoted(package));
    EXPECT_EQ(listing.exitCode, 0) << package;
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
    return packaged;
}

// The packages together hold exactly the install with the prefix /usr; each file is in exactly
// the package it belongs to, and each package's folders are just those that lead to its files.
TEST_F(ReleasePackages, TogetherTheyHoldTheInstallEachFileInItsOwnPackage) {
    InstalledTree tree;
    ASSERT_TRUE(tree.Installed());
    std::set<std::string> all;
    std::map<std::string, std::vector<std::string>> holders;
    for (const auto& [name, package] : packages) {
        std::set<std::string> paths = PackagedPaths(package);
        std::set<std::string> folders, leading;
        for (const std::string& path : paths) {
            all.insert(path);
            if (IsFolder(path)) {
                folders.insert(path);
                continue;
            }
            holders[path].push_back(name);
            for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path()) {
                leading.insert(up.string() + "/");
            }
        }
        EXPECT_EQ(folders, leading) << name << " holds a folder without a file of its own";
    }
    EXPECT_EQ(all, tree.Paths());
    for (const std::string& path : tree.Paths()) {
        if (!IsFolder(path)) {
            EXPECT_EQ(holders[path], std::vector<std::string>{OwningPackage(path)}) << path;
        }
    }
}

// Each package's control file: its dependencies, the project's version, the build machine's
// architecture and its own description. Only the import tool's package may bring in GDAL.
TEST_F(ReleasePackages, ControlNamesTheRuntimeLibrariesTheVersionAndADescription) {
    struct Expected {
        std::string package;
        std::vector<std::string> depends;
        bool gdal;
        std::string description;
    };
    const std::vector<Expected> table = {
        {"veltra",
         {"libsdl2-2.0-0", "libgl1", "libglu1-mesa"},
         false,
         "real-time terrain viewer\n Veltra turns"},
        {"veltra-import", {}, true, "elevation model importer for the Veltra terrain viewer\n "},
    };
    std::string architecture = RunShell("dpkg --print-architecture").output;
    for (const Expected& expected : table) {
        if (packages.count(expected.package) == 0) {
            continue;
        }
        SCOPED_TRACE(expected.package);
        const std::string& package = packages[expected.package];
        std::string field = Field(package, "Depends");
        std::set<std::string> depends = DependedNames(field);
        for (const std::string& library : expected.depends) {
            EXPECT_EQ(depends.count(library), 1u) << library << " in " << field;
        }
        EXPECT_EQ(NamesGdal(depends), expected.gdal) << field;
        EXPECT_EQ(Field(package, "Version"), VELTRA_VERSION);
        EXPECT_EQ(Field(package, "Architecture") + "\n", architecture);
        std::string description = Field(package, "Description");
        EXPECT_EQ(description.rfind(expected.description, 0), 0u) << description;
    }
}

// The import tool runs without the viewer, so it does not depend on it; the scenes it writes are
// for the viewer, which it recommends.
TEST_F(ReleasePackages, ImportToolRecommendsTheViewerWithoutDependingOnIt) {
    if (!VELTRA_HAS_IMPORT) {
        GTEST_SKIP() << "the import tool is not built";
    }
    const std::string& package = packages["veltra-import"];
    EXPECT_EQ(DependedNames(Field(package, "Depends")).count("veltra"), 0u);
    EXPECT_EQ(DependedNames(Field(package, "Recommends")), std::set<std::string>{"veltra"});
}

// Lintian finds no error and no warning in either package (its informational notes are listed in
// docs/packaging.md).
TEST_F(ReleasePackages, LintianFindsNoErrorOrWarning) {
    for (const auto& [name, package] : packages) {
        CommandResult lintian =
            RunShell("lintian --fail-on error,warning " + Quoted(package) + " 2>&1");
        EXPECT_EQ(lintian.exitCode, 0) << name << ":\n" << lintian.output;
        std::istringstream lines(lintian.output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
            EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
        }
    }
}

} // namespace
