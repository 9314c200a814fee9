#pragma once

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <string>

// A scene folder holding one map twice: `single.scene`, the map as a single heightmap with its
// texture, drawn by the lod renderer, and `tiled.scene`, the same samples as a tiled scene, its
// heights and colours written as Cloud Optimized GeoTIFFs by GDAL's `gdal_translate -of COG`.
// Both start at the same view, down onto the middle of the map, every pixel on the ground.
// Shared by the Linux viewer's tests and the Windows viewer's under Wine.
class TiledSceneFolder {
public:
    TiledSceneFolder();
    std::string Path() const { return folder.Path(); }
    void Write(const std::string& name, const std::string& text) const { folder.Write(name, text); }

private:
    TempFolder folder;
};

// The picture's rows between the keys hint at the top and the frame rate at the bottom.
constexpr int kTiledSceneFirstRow = 40;
constexpr int kTiledSceneEndRow = ViewerSession::kHeight - 40;

// The pixels of those rows that show the background (black): none where terrain is drawn.
int BackgroundPixels(const Screenshot& shot);

// The share of the pixels of those rows that differ by more than 16 levels in some channel.
double DifferingShare(const Screenshot& a, const Screenshot& b);
