#pragma once

#include <memory>
#include <ostream>
#include <string>

// The scenes the build ships in its data folder.
struct ShippedScene {
    const char* heightmap;
    int size; // samples per row and rows
    int step;
    const char* texture;
    int patchesAcross; // and down: both maps are square
    int minimumRelief; // the least spread of mesh heights that makes a landscape of the map
};

// Names the scene in test output.
inline void PrintTo(const ShippedScene& scene, std::ostream* out) {
    *out << scene.heightmap;
}

inline const ShippedScene kDefaultScene = {"Terrain.raw", 1024, 16, "Terrain.tga", 31, 200};
inline const ShippedScene kValleyScene = {"Valley.raw", 512, 8, "Valley.tga", 31, 140};

// The path of a file in the build's data folder.
inline std::string DataFile(const std::string& name) {
    return std::string(VELTRA_DATA_FOLDER) + "/" + name;
}

// A picture read through the viewer's own TGA reader.
struct TgaPicture {
    // The sizes come first: the reader fills them while `pixels` is initialised.
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels;

    explicit TgaPicture(const std::string& path);

    // The pixel at `column` of stored row `row` (row 0 is the first row in the file).
    const unsigned char* Pixel(int column, int row) const;
};
