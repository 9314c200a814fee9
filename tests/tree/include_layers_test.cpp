/*
 * Runs the include check on the real source tree, which must have no violations, and on a small
 * temporary tree with known good and bad includes. The second test builds its expected results
 * from the same table that writes the files, then compares them with what the check reports, so
 * both missed and false reports fail.
 */
#include "tests/tree/include_layers.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::string Listed(const IncludeLayerCheck& check) {
    std::string text;
    for (const IncludeViolation& violation : check.violations) {
        text += Describe(violation) + "\n";
    }
    return text;
}

// The tree itself keeps to its layers.
TEST(IncludeLayers, NoFileOfTheTreeIncludesAboveItsLayer) {
    IncludeLayerCheck check = CheckIncludeLayers(VELTRA_SOURCE_DIR);
    // Every folder's files were read, not an empty or wrong root.
    EXPECT_GT(check.includesRead, 200);
    EXPECT_TRUE(check.violations.empty()) << Listed(check);
}

// One file to write, the include it holds, and whether the check must report it.
struct IncludeCase {
    const char* file;
    const char* line;
    bool crossesLayers;
};

// Each include in a small tree of its own, one file per case, against the layer each file is in.
TEST(IncludeLayers, NamesTheFileLineAndHeaderOfEachIncludeAboveItsLayer) {
    // Files under tools/ and bench/ are written too, to show that folders outside the layer table
    // are not read.
    const IncludeCase cases[] = {
        {"view/camera.cpp", "#include \"terrain/terrain.h\"", true},
        {"view/frustum.cpp", "#include \"platform/gl.h\"", false},
        {"view/vector3.cpp", "#include \"vector3.h\"", false},
        {"media/font.cpp", "#include \"platform/input.h\"", true},
        {"media/reader.cpp", "#include \"platform/files.h\"", false},
        {"media/texture.cpp", "#include \"view/camera.h\"", true},
        {"terrain/lod.cpp", "#include \"view/frustum.h\"", false},
        {"terrain/draw.cpp", "#include \"../app/app_context.h\"", true},
        {"terrain/octree.cpp", "  #  include \"app/settings.h\"  // indented", true},
        {"platform/sdl/window.cpp", "#include \"app/app_context.h\"", true},
        {"platform/sdl/input.cpp", "#include \"platform/input.h\"", false},
        {"app/frame.cpp", "#include \"terrain/terrain.h\"", false},
        {"app/main.cpp", "#include \"tests/support/temp_folder.h\"", true},
        {"app/scene.cpp", "#include \"tools/import/import.h\"", true},
        {"app/keys.cpp", "#include <terrain/angle_brackets_are_not_ours.h>", false},
        {"tools/generator.cpp", "#include \"app/scene_file.h\"", false},
        {"bench/frame_bench.cpp", "#include \"app/frame.h\"", false},
    };
    TempFolder tree;
    std::set<std::string> expected;
    for (const IncludeCase& c : cases) {
        std::filesystem::path path = std::filesystem::path(tree.Path()) / c.file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "// " << c.file << "\n" << c.line << "\n";
        if (c.crossesLayers) {
            expected.insert(std::string(c.file) + ":2");
        }
    }
    IncludeLayerCheck check = CheckIncludeLayers(tree.Path());
    std::set<std::string> reported;
    for (const IncludeViolation& violation : check.violations) {
        reported.insert(violation.file + ":" + std::to_string(violation.line));
    }
    EXPECT_EQ(reported, expected) << Listed(check);
    // Of the 17 cases, the angle-bracket include and the files in tools/ and bench/ are not
    // counted, which leaves 14. A new case in a layer folder with a quoted include raises this
    // number.
    EXPECT_EQ(check.includesRead, 14);
    // Stops the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(check.violations.empty());
    // The first violation is app's although platform is checked first, because the result is
    // sorted by path; app/main.cpp also sorts before app/scene.cpp.
    EXPECT_EQ(Describe(check.violations.front()),
              "app/main.cpp:2: #include \"tests/support/temp_folder.h\" reaches above app/ (it may "
              "include app/, terrain/, media/, view/, platform/)");
}

} // namespace
