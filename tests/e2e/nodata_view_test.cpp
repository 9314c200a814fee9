#include "tests/e2e/viewer_session.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = ViewerSession::kWidth;
constexpr int kHeight = ViewerSession::kHeight;
constexpr int kOverlayRows = 60;

// A 130 x 130 map at step 2 (x and z from 0 to 64): nodata west of x = 32, hills from 20 to 40
// units east of it; its 64 x 64 texture the importer's grey over the nodata, green elsewhere.
std::string MapSamples() {
    std::string bytes;
    for (int z = 0; z < 130; ++z) {
        for (int x = 0; x < 130; ++x) {
            double height = 30.0 + 10.0 * std::sin(x / 5.0) * std::cos(z / 4.0);
            unsigned word = x < 32 ? 65535u : static_cast<unsigned>(std::lround(height * 256));
            bytes += static_cast<char>(word & 0xFF);
            bytes += static_cast<char>(word >> 8);
        }
    }
    return bytes;
}

std::string Texture() {
    TgaLayout layout;
    layout.width = 64;
    layout.height = 64;
    std::string pixels;
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            // Blue, green, red.
            pixels += column < 32 ? std::string("\x80\x80\x80", 3) : std::string("\x28\xa0\x28", 3);
        }
    }
    return TgaFile(layout, pixels);
}

bool IsNodataGrey(const Screenshot& shot, int x, int y) {
    return std::abs(shot.Red(x, y) - 128) <= 8 && std::abs(shot.Green(x, y) - 128) <= 8 &&
           std::abs(shot.Blue(x, y) - 128) <= 8;
}

// The texture's green (the reference grid's is pure green).
bool IsGround(const Screenshot& shot, int x, int y) {
    return std::abs(shot.Red(x, y) - 40) <= 8 && std::abs(shot.Green(x, y) - 160) <= 8 &&
           std::abs(shot.Blue(x, y) - 40) <= 8;
}

// What a part of the picture shows between the overlay's rows (the keys hint at the top, the
// frame rate at the bottom): its grey and ground pixels, and
// for each column the topmost grey row (kHeight where there is none).
struct Part {
    int grey = 0;
    int ground = 0;
    std::vector<int> topGrey;
};

Part Tally(const Screenshot& shot, int left, int right) {
    Part part;
    part.topGrey.assign(static_cast<std::size_t>(right - left), kHeight);
    for (int y = kOverlayRows; y < kHeight - kOverlayRows; ++y) {
        for (int x = left; x < right; ++x) {
            if (IsNodataGrey(shot, x, y)) {
                ++part.grey;
                int& top = part.topGrey[static_cast<std::size_t>(x - left)];
                top = std::min(top, y);
            } else if (IsGround(shot, x, y)) {
                ++part.ground;
            }
        }
    }
    return part;
}

// A scene that marks nodata, viewed from the south over the boundary between nodata (west,
// the left half of the picture) and real ground (east, the right half): `nodata grey` draws
// the nodata flat at the lowest height in the texture's grey, as far off as the ground beside
// it; `nodata hide` with the lod renderer leaves it out, so the background shows there.
TEST(ViewerNodata, GreyIsAFlatGreyFloorAndHiddenShowsTheBackground) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* name;
        const char* look;
        bool hidden;
    };
    const Case cases[] = {{"grey", "grey", false}, {"hidden", "hide", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scene;
        scene.Write("Map.r16", MapSamples());
        scene.Write("T.tga", Texture());
        scene.Write("baseFont.tga", FileContents(ShippedDataFolder() + "/baseFont.tga"));
        scene.Write("map.scene", std::string("Map.r16 130 130 2 T.tga\n"
                                             "start-position 32 90 100\n"
                                             "start-target 32 20 30\n"
                                             "renderer lod\n"
                                             "nodata ") +
                                     c.look + "\n");
        ViewerLaunch launch;
        launch.sceneFolder = scene.Path();
        launch.arguments = {"map.scene"};
        ViewerSession viewer(launch, true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        std::optional<Screenshot> shot = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
        ASSERT_TRUE(shot);
        EXPECT_EQ(viewer.ErrorOutput().find("nodata"), std::string::npos) << viewer.ErrorOutput();
        // The camera stands over x = 32 looking north: the nodata west of it fills the left
        // half, the ground the right half (the texels between them blend the two).
        const int margin = 20;
        Part west = Tally(*shot, 0, kWidth / 2 - margin);
        Part east = Tally(*shot, kWidth / 2 + margin, kWidth);
        const int area = (kWidth / 2 - margin) * (kHeight - 2 * kOverlayRows);
        EXPECT_GT(east.ground, area / 10);
        EXPECT_EQ(east.grey, 0);
        EXPECT_EQ(west.ground, 0);
        if (c.hidden) {
            EXPECT_EQ(west.grey, 0);
            continue;
        }
        // A flat floor in view: its far edge one straight row across the columns nearest the
        // ground, where relief would make a ragged one.
        EXPECT_GT(west.grey, area / 10);
        const std::vector<int>& top = west.topGrey;
        auto nearest = top.end() - 100;
        auto [highest, lowest] = std::minmax_element(nearest, top.end());
        EXPECT_LT(*lowest, kHeight);
        EXPECT_LE(*lowest - *highest, 1) << *highest << " to " << *lowest;
    }
}

} // namespace
