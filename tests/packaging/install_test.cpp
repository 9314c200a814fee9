#include "tests/packaging/installed_tree.h"
#include "tests/support/document_links.h"
#include "tests/support/png_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ExpectedPrograms() {
    std::vector<std::string> programs = {"usr/bin/veltra", "usr/bin/veltra-demo"};
    if (VELTRA_HAS_IMPORT) {
        programs.push_back("usr/bin/veltra-import");
    }
    return programs;
}

// The shipped scene, as the build makes it in its data folder.
const std::vector<std::string> kSceneFiles = {
    "Terrain.raw",  "Terrain.tga", "Valley.raw",   "Valley.tga",
    "baseFont.tga", "options.txt", "valley.scene",
};

struct Icon {
    std::string path;
    std::uint32_t side;
};
const std::vector<Icon> kIcons = {
    {"usr/share/icons/hicolor/48x48/apps/veltra.png", 48},
    {"usr/share/icons/hicolor/256x256/apps/veltra.png", 256},
};

const char kReadme[] = "usr/share/doc/veltra/README.md";

std::vector<std::string> ExpectedDocuments() {
    std::vector<std::string> documents = {
        "usr/share/applications/veltra.desktop", kReadme,
        "usr/share/doc/veltra/copyright",        "usr/share/doc/veltra/changelog.gz",
        "usr/share/man/man1/veltra.1.gz",        "usr/share/man/man1/veltra-demo.1.gz",
    };
    // The files the README links (its pictures), beside it as in the source tree.
    for (const std::string& target :
         CheckDocumentLinks(std::string(VELTRA_SOURCE_DIR) + "/README.md").targets) {
        documents.push_back("usr/share/doc/veltra/" + target);
    }
    if (VELTRA_HAS_IMPORT) {
        documents.insert(documents.end(), {"usr/share/applications/veltra-import.desktop",
                                           "usr/share/man/man1/veltra-import.1.gz",
                                           "usr/share/doc/veltra-import/copyright",
                                           "usr/share/doc/veltra-import/changelog.gz"});
    }
    return documents;
}

// Every file the install must hold, and the folders that lead to them.
std::set<std::string> ExpectedPaths() {
    std::set<std::string> files;
    for (const std::string& program : ExpectedPrograms()) {
        files.insert(program);
    }
    for (const std::string& name : kSceneFiles) {
        files.insert("usr/share/veltra/" + name);
    }
    for (const Icon& icon : kIcons) {
        files.insert(icon.path);
    }
    for (const std::string& document : ExpectedDocuments()) {
        files.insert(document);
    }
    std::set<std::string> paths = files;
    for (const std::string& file : files) {
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            paths.insert(folder.string() + "/");
        }
    }
    return paths;
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.Installed()); }
    std::string Path(const std::string& relative) const { return tree.Root() + "/" + relative; }

    InstalledTree tree;
};

TEST_F(Installed, HoldsEveryFileAndNothingElse) {
    EXPECT_EQ(tree.Paths(), ExpectedPaths());
    for (const std::string& program : ExpectedPrograms()) {
        SCOPED_TRACE(program);
        struct stat status {};
        ASSERT_EQ(stat(Path(program).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0755u);
    }
    for (const std::string& document : ExpectedDocuments()) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(ReadContents(Path(document)).empty());
    }
}

// The installed README's pictures and links lead to installed files.
TEST_F(Installed, ReadmeLinksOnlyFilesInstalledBesideIt) {
    DocumentLinks links = CheckDocumentLinks(Path(kReadme));
    ASSERT_TRUE(links.read);
    EXPECT_FALSE(links.targets.empty());
    for (const std::string& missing : links.missing) {
        ADD_FAILURE() << "the installed README links " << missing << ", which is not installed";
    }
}

TEST_F(Installed, ShipsTheSceneTheBuildMadeAndTheIconsAtTheirSizes) {
    for (const std::string& name : kSceneFiles) {
        SCOPED_TRACE(name);
        std::string built = ReadContents(std::string(VELTRA_DATA_FOLDER) + "/" + name);
        ASSERT_FALSE(built.empty());
        EXPECT_TRUE(ReadContents(Path("usr/share/veltra/" + name)) == built);
    }
    // A PNG's header chunk comes first: its width and height follow the signature, the
    // chunk's length and its type.
    for (const Icon& icon : kIcons) {
        SCOPED_TRACE(icon.path);
        std::string png = ReadContents(Path(icon.path));
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian32(png, 16), icon.side);
        EXPECT_EQ(BigEndian32(png, 20), icon.side);
    }
}

// The build's folders, the source folder and the staging folder are all absent from every
// installed file (compressed ones read decompressed), so that the install can be moved.
TEST_F(Installed, NoFileNamesABuildPath) {
    const std::vector<std::string> buildPaths = {
        VELTRA_SOURCE_DIR,
        VELTRA_TEST_BUILD_DIR,
        VELTRA_RELEASE_BUILD,
        tree.Root(),
    };
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        files++;
        std::string contents = ReadContents(entry.path().string());
        for (const std::string& buildPath : buildPaths) {
            EXPECT_EQ(contents.find(buildPath), std::string::npos)
                << entry.path() << " names " << buildPath;
        }
    }
    EXPECT_EQ(files, static_cast<int>(ExpectedPrograms().size() + kSceneFiles.size() +
                                      kIcons.size() + ExpectedDocuments().size()));
}

// The desktop entry is valid, is named for what it starts, and starts the launcher with the
// installed icon (both are among the files checked above).
TEST_F(Installed, DesktopEntryStartsTheLauncherWithTheInstalledIcon) {
    std::string entry = Path("usr/share/applications/veltra.desktop");
    CommandResult validation = RunShell("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "");
    std::string text = ReadContents(entry);
    EXPECT_NE(text.find("\nName=Veltra terrain viewer\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=veltra-demo\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=veltra-demo\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=veltra\n"), std::string::npos) << text;
}

// The import tool's desktop entry is valid, is named apart from the viewer's, and offers Veltra
// for the formats the importer reads that have a MIME type, GeoTIFF and PNG, and for no other,
// opening the file with veltra-import --view.
TEST_F(Installed, ImportDesktopEntryOffersVeltraForElevationModels) {
    if (!VELTRA_HAS_IMPORT) {
        GTEST_SKIP() << "this build has no veltra-import";
    }
    std::string entry = Path("usr/share/applications/veltra-import.desktop");
    CommandResult validation = RunShell("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "");
    std::string text = ReadContents(entry);
    EXPECT_NE(text.find("\nName=Veltra: import and view terrain\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=veltra-import --view %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=image/tiff;image/png;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=veltra\n"), std::string::npos) << text;
}

// The installed import tool, moved with its installation, makes a scene folder that works where
// it is: options.txt and baseFont.tga come from the installed scene folder when the output
// folder lacks them, and one that the user has is kept.
TEST_F(Installed, ImportAddsTheInstalledViewerFilesToTheSceneFolder) {
    if (!VELTRA_HAS_IMPORT) {
        GTEST_SKIP() << "this build has no veltra-import";
    }
    ASSERT_TRUE(tree.Move());
    TempFolder work;
    std::string grid = "ncols 9\nnrows 9\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            grid += std::to_string(row * column) + (column == 8 ? "\n" : " ");
        }
    }
    std::string input = work.Write("hill.asc", grid);
    std::string fresh = work.File("new/scene");
    std::string own = work.File("own");
    fs::create_directories(own);
    work.Write("own/options.txt", "1024 768 3000 24 0\n");
    // The printed line calls the installed viewer by name where PATH leads the shell to it, by
    // its path where it does not.
    struct Case {
        std::string folder;
        std::string pathPrefix;
        std::string viewer;
    };
    const Case cases[] = {{fresh, "", Path("usr/bin/veltra")},
                          {own, "PATH=" + Quoted(Path("usr/bin")) + ":\"$PATH\" ", "veltra"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CommandResult run = RunShell(c.pathPrefix + Quoted(Path("usr/bin/veltra-import")) + " " +
                                     Quoted(input) + " --output " + Quoted(c.folder) + " 2>&1");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(ReadContents(c.folder + "/baseFont.tga"),
                  ReadContents(Path("usr/share/veltra/baseFont.tga")));
        EXPECT_NE(run.output.find("View it: cd " + c.folder + " && " + c.viewer + " hill.scene"),
                  std::string::npos)
            << run.output;
    }
    EXPECT_EQ(ReadContents(fresh + "/options.txt"),
              ReadContents(Path("usr/share/veltra/options.txt")));
    EXPECT_EQ(ReadContents(own + "/options.txt"), "1024 768 3000 24 0\n");
}

} // namespace
