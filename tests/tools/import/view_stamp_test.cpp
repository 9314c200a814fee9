#include "tests/support/temp_folder.h"
#include "tools/import/view_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An import's options over an input and a texture image in `folder`.
ImportOptions Options(const TempFolder& folder) {
    ImportOptions options;
    options.input = folder.Write("model.tif", "not read for the stamp");
    options.textureImage = folder.Write("photo.png", "nor is this");
    options.name = "model";
    return options;
}

// Sets a file's modification time `seconds` later than it is, as a rewrite a moment later would.
void TouchLater(const std::string& path, int seconds) {
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(seconds));
}

struct StampCase {
    const char* name;
    // Changes the options or the files they name.
    std::function<void(const TempFolder&, ImportOptions*)> change;
};

// A second --view re-uses the cached import only while the files would be the same: every
// option that changes them, and a changed input or texture image, makes another stamp.
TEST(ViewStamp, EveryChangeOfTheFilesMakesAnotherImport) {
    const StampCase cases[] = {
        {"patches", [](const TempFolder&, ImportOptions* o) { o->patches = 100; }},
        {"step", [](const TempFolder&, ImportOptions* o) { o->step = 4; }},
        {"vertical", [](const TempFolder&, ImportOptions* o) { o->vertical = VerticalMode::Fit; }},
        {"vertical factor",
         [](const TempFolder&, ImportOptions* o) {
             o->vertical = VerticalMode::Factor;
             o->verticalFactor = 2.5;
         }},
        {"texture size", [](const TempFolder&, ImportOptions* o) { o->textureSize = 512; }},
        {"raw size",
         [](const TempFolder&, ImportOptions* o) {
             o->raw = true;
             o->rawWidth = 10;
             o->rawHeight = 20;
         }},
        {"byte order", [](const TempFolder&, ImportOptions* o) { o->byteOrder = ByteOrder::Big; }},
        {"band", [](const TempFolder&, ImportOptions* o) { o->band = 2; }},
        {"units", [](const TempFolder&, ImportOptions* o) { o->units = HeightUnits::Metres; }},
        {"bits", [](const TempFolder&, ImportOptions* o) { o->bits = 8; }},
        {"another texture image",
         [](const TempFolder& f, ImportOptions* o) {
             o->textureImage = f.Write("other.png", "nor is this");
         }},
        {"no texture image", [](const TempFolder&, ImportOptions* o) { o->textureImage.clear(); }},
        {"input rewritten",
         [](const TempFolder& f, ImportOptions*) { f.Write("model.tif", "another model"); }},
        {"input touched",
         [](const TempFolder& f, ImportOptions*) { TouchLater(f.File("model.tif"), 5); }},
        {"texture image rewritten",
         [](const TempFolder& f, ImportOptions*) { f.Write("photo.png", "another photo"); }},
        {"texture image touched",
         [](const TempFolder& f, ImportOptions*) { TouchLater(f.File("photo.png"), 5); }},
        {"texture image removed",
         [](const TempFolder& f, ImportOptions*) { std::filesystem::remove(f.File("photo.png")); }},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ImportOptions options = Options(folder);
        std::string reason;
        std::string before = ImportStamp(options, &reason);
        ASSERT_FALSE(before.empty()) << reason;
        c.change(folder, &options);
        EXPECT_NE(ImportStamp(options, &reason), before);
    }
}

// What does not change the files keeps the stamp: the number of threads and where standard
// output goes. The stamp also names the tool's version, so that a new tool imports again.
TEST(ViewStamp, TheThreadsAndPrintingKeepItTheToolsVersionIsInIt) {
    TempFolder folder;
    ImportOptions options = Options(folder);
    std::string reason;
    std::string stamp = ImportStamp(options, &reason);
    ASSERT_FALSE(stamp.empty()) << reason;
    EXPECT_EQ(stamp.rfind(std::string("tool ") + VELTRA_VERSION + "\n", 0), 0u) << stamp;
    for (int threads : {1, 2, 15}) {
        ImportOptions threaded = options;
        threaded.threads = threads;
        EXPECT_EQ(ImportStamp(threaded, &reason), stamp) << threads;
    }
    ImportOptions printing = options;
    printing.printScene = true;
    EXPECT_EQ(ImportStamp(printing, &reason), stamp);
}

// A value other than the default for each option that takes one, given the inputs' folder.
std::map<std::string, std::string> ExampleValues(const TempFolder& folder) {
    return {
        {"--output", folder.File("elsewhere")},
        {"--name", "other"},
        {"--patches", "100"},
        {"--step", "4"},
        {"--bits", "8"},
        {"--vertical", "fit"},
        {"--units", "metres"},
        {"--band", "2"},
        {"--texture", folder.Write("photo.png", "not read for the stamp")},
        {"--texture-size", "512"},
        {"--raw", "10x20"},
        {"--byte-order", "big"},
        {"--threads", "3"},
        {"--ground-spacing", "30"},
        {"--height-range", "-20 1500"},
    };
}

// The options the arguments after the program name give; fails the test when they are refused.
ImportOptions Parsed(const std::vector<std::string>& arguments) {
    std::vector<const char*> words;
    for (const std::string& argument : arguments) {
        words.push_back(argument.c_str());
    }
    ImportOptions options;
    std::string reason;
    EXPECT_TRUE(ParseImportOptions(static_cast<int>(words.size()), words.data(), &options, &reason))
        << reason;
    return options;
}

// Each option of the table, given on the command line, changes the stamp exactly when it is
// declared to change the files, so that a new option cannot be left out of the stamp. An
// option that needs another is compared with that other given alone.
TEST(ViewStamp, EachDeclaredOptionChangesItExactlyWhenItChangesTheFiles) {
    TempFolder folder;
    std::string input = folder.Write("model.tif", "not read for the stamp");
    std::map<std::string, std::string> examples = ExampleValues(folder);
    int count = 0;
    const ImportOption* table = ImportOptionTable(&count);
    for (int index = 0; index < count; ++index) {
        const ImportOption& option = table[index];
        SCOPED_TRACE(option.name);
        std::vector<std::string> before = {input};
        if (option.needs != nullptr) {
            ASSERT_EQ(examples.count(option.needs), 1u) << "no example value for " << option.needs;
            before.insert(before.end(), {option.needs, examples[option.needs]});
        }
        std::vector<std::string> after = before;
        after.push_back(option.name);
        if (option.TakesValue()) {
            ASSERT_EQ(examples.count(option.name), 1u) << "no example value for " << option.name;
            // An option of several words takes them as separate arguments.
            std::istringstream words(examples[option.name]);
            for (std::string word; option.valueWords > 1 && words >> word;) {
                after.push_back(word);
            }
            if (option.valueWords == 1) {
                after.push_back(examples[option.name]);
            }
        }
        std::string reason;
        std::string stampBefore = ImportStamp(Parsed(before), &reason);
        ASSERT_FALSE(stampBefore.empty()) << reason;
        std::string stampAfter = ImportStamp(Parsed(after), &reason);
        EXPECT_EQ(stampAfter != stampBefore, option.ChangesFiles()) << stampAfter;
    }
}

TEST(ViewStamp, AMissingInputHasNoStamp) {
    TempFolder folder;
    ImportOptions options = Options(folder);
    options.input = folder.File("none.tif");
    std::string reason;
    EXPECT_TRUE(ImportStamp(options, &reason).empty());
    EXPECT_EQ(reason, "no such file");
}

} // namespace
