/*
 * Runs a table of scene addresses and item names through ResolveSceneItem and checks the joined
 * address or, for a refused item, the exact reason given.
 */
#include "app/scene_address.h"

#include "media/escaped_text.h"

#include <gtest/gtest.h>

namespace {

// A remote scene's items: beside it on its server, or URLs of their own; never this computer's
// files.
TEST(SceneAddressTest, ItemsOfARemoteSceneStayOnTheWeb) {
    struct Case {
        const char* scene;
        const char* item;
        const char* address; // null: refused
    };
    // The item replaces what follows the last slash of the scene's path, once query and fragment
    // are dropped: map.txt?version=2#top with tiles/map.tif gives /tiles/map.tif. A bare host
    // gains the slash, and ../ is kept unresolved.
    const Case cases[] = {
        {"http://127.0.0.1:8080/scenes/map.scene", "map.tif",
         "http://127.0.0.1:8080/scenes/map.tif"},
        {"https://example.org/map.txt?version=2#top", "tiles/map.tif",
         "https://example.org/tiles/map.tif"},
        {"http://example.org", "map.tif", "http://example.org/map.tif"},
        {"http://example.org/scenes/", "map.tif", "http://example.org/scenes/map.tif"},
        {"http://example.org/a/map.scene", "../b/map.tif", "http://example.org/a/../b/map.tif"},
        {"http://example.org/map.scene", "https://cdn.example.org/map-colours.tif",
         "https://cdn.example.org/map-colours.tif"},
        {"http://example.org/map.scene", "/home/user/map.tif", nullptr},
        {"http://example.org/map.scene", "C:\\Users\\user\\map.tif", nullptr},
        {"http://example.org/map.scene", "c:map.tif", nullptr},
        {"http://example.org/map.scene", "\\\\server\\share\\map.tif", nullptr},
        {"http://example.org/map.scene", "tiles\\map.tif", nullptr},
        {"http://example.org/map.scene", "file:///etc/passwd", nullptr},
        {"http://example.org/map.scene", "ftp://example.org/map.tif", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.scene) + " " + test.item);
        std::string address;
        std::string why;
        bool resolved = ResolveSceneItem(test.scene, test.item, &address, &why);
        // A mismatch ends the whole test, leaving later rows unrun. Past this line a resolved row
        // has a non-null expected address, which the string comparison below needs.
        ASSERT_EQ(test.address != nullptr, resolved) << address;
        if (resolved) {
            EXPECT_EQ(test.address, address);
        } else {
            // The item is expected in its escaped form, so the backslash rows depend on
            // EscapedText as well as on the wording.
            EXPECT_EQ("names \"" + EscapedText(test.item) +
                          "\", not a file beside it on its server; a scene on a web server names "
                          "its files by paths relative to it or by http:// or https:// URLs",
                      why);
        }
    }
}

} // namespace
