// Makes the data files that the viewer reads from its working directory, all into one folder:
// the default scene ("Terrain.raw", "Terrain.tga"), the font image "baseFont.tga", the options
// file "options.txt", and a second sample scene ("Valley.raw", "Valley.tga" and the scene
// description file "valley.scene" that names them). Given an icon folder, it also writes the
// program's icon there, made from the default scene's texture, as "veltra-48.png" and
// "veltra-256.png" (48 and 256 pixels square, for the Linux desktop) and "veltra.ico" (16, 32,
// 48 and 256 pixels, for the Windows programs). The same inputs always give the same bytes.
//
//     make_scene_data <output folder> <font file> [<icon folder>]

#include "app/scene_file.h"
#include "media/png_writer.h"
#include "terrain/patch_grid.h"
#include "tools/app_icon.h"
#include "tools/file_output.h"
#include "tools/font_atlas.h"
#include "tools/height_field.h"
#include "tools/icon_file.h"
#include "tools/image.h"
#include "tools/landscape.h"
#include "tools/landscape_shapes.h"
#include "tools/terrain_colouring.h"
#include "tools/tga_writer.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One scene: a square heightmap and the texture painted over the part its mesh covers.
struct SceneRecipe {
    const char* heightmapName;
    const char* textureName;
    int size;
    int step;
    std::uint32_t seed;
    ReliefShape shape;
    float featureCount;
    float peakHeight;
};

// The default scene uses nearly the whole byte range; the valley's mesh is half as wide, so its
// mountains stop lower so that its slopes do not turn into cliffs.
const SceneRecipe kDefaultScene = {
    "Terrain.raw", "Terrain.tga", 1024, 16, 0x7e11a5u, LakesideShape, 4.5f, 252.0f,
};
const SceneRecipe kValleyScene = {
    "Valley.raw", "Valley.tga", 512, 8, 0x0a11e7u, ValleyShape, 3.5f, 190.0f,
};
const char* const kValleySceneFile = "valley.scene";
const char* const kOptionsFile = "options.txt";
const char* const kFontImage = "baseFont.tga";
// 800 x 600 windowed, 24 colour bits, and a far plane beyond the whole default mesh.
const char* const kOptions = "800 600 1000 24 0\n";

bool Fail(const std::string& what) {
    std::fprintf(stderr, "make_scene_data: %s\n", what.c_str());
    return false;
}

// Writes the scene's heightmap and texture; the texture is also handed back in `texture`.
bool MakeScene(const std::string& folder, const SceneRecipe& scene, Image* texture) {
    int extent = MeshExtent(scene.size, scene.step);
    LandscapeRecipe recipe = {
        scene.size, extent, scene.seed, scene.shape, scene.featureCount, scene.peakHeight,
    };
    HeightField heights = MakeLandscape(recipe);
    std::string heightmapPath = folder + "/" + scene.heightmapName;
    if (!heights.WriteRaw(heightmapPath.c_str())) {
        return Fail("cannot write " + heightmapPath);
    }
    *texture = ColourTerrain(heights, extent, scene.size, scene.seed);
    std::string texturePath = folder + "/" + scene.textureName;
    if (!WriteTga(texturePath.c_str(), *texture)) {
        return Fail("cannot write " + texturePath);
    }
    return true;
}

// The valley's scene file holds the designed five items alone.
std::string SceneText(const SceneRecipe& scene) {
    return FormatSceneFile(SceneDescription{
        scene.heightmapName, scene.size, scene.size, scene.step, scene.textureName, {}});
}

bool MakeFont(const std::string& folder, const char* fontPath) {
    Image atlas(0, 0, 4);
    if (!RenderFontAtlas(fontPath, &atlas)) {
        return Fail(std::string("cannot render the font ") + fontPath);
    }
    std::string path = folder + "/" + kFontImage;
    if (!WriteTga(path.c_str(), atlas)) {
        return Fail("cannot write " + path);
    }
    return true;
}

const int kIconSizes[] = {48, 256};
// Windows shows 16 and 32 pixels in lists and title bars, 48 and 256 in Explorer's views.
const int kWindowsIconSizes[] = {16, 32, 48, 256};

bool MakeIcons(const std::string& folder, const Image& texture) {
    for (int size : kIconSizes) {
        std::string path = folder + "/veltra-" + std::to_string(size) + ".png";
        Image icon = MakeAppIcon(texture, size);
        if (!WritePng(path.c_str(), icon.width, icon.height, icon.channels, icon.pixels.data())) {
            return Fail("cannot write " + path);
        }
    }
    std::vector<Image> pictures;
    for (int size : kWindowsIconSizes) {
        pictures.push_back(MakeAppIcon(texture, size));
    }
    std::vector<std::uint8_t> iconFile = EncodeIconFile(pictures);
    std::string path = folder + "/veltra.ico";
    return (!iconFile.empty() && WriteWholeFile(path, iconFile.data(), iconFile.size())) ||
           Fail("cannot write " + path);
}

bool MakeTextFile(const std::string& folder, const char* name, const std::string& text) {
    std::string path = folder + "/" + name;
    return WriteWholeFile(path, text.data(), text.size()) || Fail("cannot write " + path);
}

bool MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) || Fail("cannot make " + folder);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: make_scene_data <output folder> <font file> [<icon folder>]\n");
        return 2;
    }
    std::string folder = argv[1];
    Image defaultTexture(0, 0, 3);
    Image valleyTexture(0, 0, 3);
    const char* iconFolder = argc == 4 ? argv[3] : nullptr;
    bool made = MakeFolder(folder) && (iconFolder == nullptr || MakeFolder(iconFolder)) &&
                MakeTextFile(folder, kOptionsFile, kOptions) && MakeFont(folder, argv[2]) &&
                MakeScene(folder, kDefaultScene, &defaultTexture) &&
                MakeScene(folder, kValleyScene, &valleyTexture) &&
                MakeTextFile(folder, kValleySceneFile, SceneText(kValleyScene)) &&
                (iconFolder == nullptr || MakeIcons(iconFolder, defaultTexture));
    return made ? 0 : 1;
}
