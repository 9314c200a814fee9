#include "tests/support/document_links.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + "\n";
    }
    return text;
}

// The documents of the tree: the README, the contributors' guide and every page of docs/.
std::vector<std::string> TreeDocuments() {
    std::vector<std::string> documents = {"README.md", "CONTRIBUTING.md"};
    for (const auto& entry : fs::directory_iterator(std::string(VELTRA_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() == ".md") {
            documents.push_back("docs/" + entry.path().filename().string());
        }
    }
    return documents;
}

// A clone holds every file and picture its documents link, and the README's pictures stay small.
TEST(DocumentLinks, EveryFileTheTreesDocumentsLinkIsInTheTree) {
    for (const std::string& document : TreeDocuments()) {
        SCOPED_TRACE(document);
        DocumentLinks links = CheckDocumentLinks(std::string(VELTRA_SOURCE_DIR) + "/" + document);
        ASSERT_TRUE(links.read);
        EXPECT_TRUE(links.missing.empty()) << Listed(links.missing);
    }
    DocumentLinks readme = CheckDocumentLinks(std::string(VELTRA_SOURCE_DIR) + "/README.md");
    // The three sample models' pictures at least, so that the check above saw links.
    EXPECT_GE(readme.targets.size(), 3u);
    for (const std::string& target : readme.targets) {
        fs::path file = fs::path(VELTRA_SOURCE_DIR) / target;
        if (file.extension() == ".png" && fs::exists(file)) {
            EXPECT_LT(fs::file_size(file), 100u * 1024) << target;
        }
    }
}

struct LinkCase {
    const char* markdown;
    std::vector<std::string> targets;
};

// What counts as a link to a file of the tree, and which part of it names the file.
TEST(DocumentLinks, TakesTheFileEachLinkOrPictureNames) {
    const LinkCase cases[] = {
        {"![Olinda](docs/screenshots/olinda.png)", {"docs/screenshots/olinda.png"}},
        {"see [the guide](CONTRIBUTING.md) and [costs](docs/performance.md#frame)",
         {"CONTRIBUTING.md", "docs/performance.md"}},
        {"[the licence](LICENSE \"MIT\")", {"LICENSE"}},
        {"| ![a](a.png) | ![b](sub/b.png) |", {"a.png", "sub/b.png"}},
        {"[site](https://example.org/a.png) [mail](mailto:me@example.org) [up](#install)", {}},
        {"[page](../docs/a:b.md)", {"../docs/a:b.md"}},
        {"```\n![shell](not/a/link.png)\n```\n![after](after.png)", {"after.png"}},
        {"    ```sh\n    [x](inside.md)\n    ```\ntext", {}},
        {"no links [here] (nor here)", {}},
    };
    for (const LinkCase& linkCase : cases) {
        SCOPED_TRACE(linkCase.markdown);
        EXPECT_EQ(LocalLinkTargets(linkCase.markdown), linkCase.targets);
    }
}

// A document's targets are found from its own folder, and those that lead nowhere are named.
TEST(DocumentLinks, NamesTheTargetsThatLeadToNoFileBesideTheDocument) {
    TempFolder folder;
    folder.Write("pictures.png", "png");
    fs::create_directories(folder.File("docs/screenshots"));
    folder.Write("docs/screenshots/a.png", "png");
    std::string page = folder.Write(
        "docs/page.md", "![a](screenshots/a.png) ![gone](screenshots/b.png) [up](../pictures.png)"
                        " [root](pictures.png) [folder](screenshots)\n");
    DocumentLinks links = CheckDocumentLinks(page);
    EXPECT_TRUE(links.read);
    EXPECT_EQ(links.targets.size(), 5u);
    EXPECT_EQ(links.missing, (std::vector<std::string>{"screenshots/b.png", "pictures.png"}));
    EXPECT_FALSE(CheckDocumentLinks(folder.File("absent.md")).read);
}

} // namespace
