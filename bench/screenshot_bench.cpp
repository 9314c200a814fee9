// What a screenshot costs: the viewer's PNG writer (zlib at its default level, no row filters)
// against libpng's own writer with its defaults (adaptive row filters), on an 800 x 600
// picture like the designed view (the shipped terrain texture below a black sky). Both files
// are read back with libpng and must hold the same pixels. Prints the median time of each and
// the file sizes.
#include "bench/samples.h"
#include "media/png_writer.h"
#include "media/texture_manager.h"
#include "tests/support/temp_folder.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSkyRows = 200;
constexpr int kRounds = 15;

using Clock = std::chrono::steady_clock;

// Rows from the bottom up, as glReadPixels gives them: terrain below, black sky above.
std::vector<std::uint8_t> DesignedViewPicture(const char* texturePath) {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> texture =
        TextureManager::ReadTga(texturePath, &width, &height, &channels);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3, 0);
    if (texture == nullptr || width < kWidth || height < kHeight - kSkyRows) {
        return {};
    }
    for (int y = 0; y < kHeight - kSkyRows; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c] =
                    texture[(static_cast<std::size_t>(y) * width + x) * channels + c];
            }
        }
    }
    return pixels;
}

bool WriteWithLibpng(const char* path, const std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    // A negative stride: the rows are stored from the bottom up.
    return png_image_write_to_file(&image, path, 0, pixels.data(), -kWidth * 3, nullptr) != 0;
}

// The file's pixels, bottom-up like the input; empty when it cannot be read.
std::vector<std::uint8_t> ReadWithLibpng(const char* path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), -kWidth * 3, nullptr) == 0) {
        return {};
    }
    return pixels;
}

struct WriterCase {
    const char* name;
    std::function<bool(const char* path)> write;
    Samples ms;
    std::uintmax_t bytes = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_bench <Terrain.tga>\n");
        return 2;
    }
    std::vector<std::uint8_t> picture = DesignedViewPicture(argv[1]);
    if (picture.empty()) {
        std::fprintf(stderr, "cannot read %s as a texture of at least 800 x 400\n", argv[1]);
        return 1;
    }
    TempFolder folder;
    std::vector<WriterCase> cases = {
        {"veltra WritePng (zlib default level, no filter)",
         [&](const char* path) { return WritePng(path, kWidth, kHeight, 3, picture.data()); },
         {},
         0},
        {"libpng defaults (adaptive filters)",
         [&](const char* path) { return WriteWithLibpng(path, picture); },
         {},
         0},
    };
    // Each round writes with every writer in turn, so the ratio holds on a busy machine.
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t index = 0; index < cases.size(); ++index) {
            std::string path = folder.File("shot" + std::to_string(index) + ".png");
            Clock::time_point start = Clock::now();
            if (!cases[index].write(path.c_str())) {
                std::fprintf(stderr, "%s failed\n", cases[index].name);
                return 1;
            }
            cases[index].ms.Add(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            cases[index].bytes = std::filesystem::file_size(path);
            if (round == 0 && ReadWithLibpng(path.c_str()) != picture) {
                std::fprintf(stderr, "%s wrote other pixels\n", cases[index].name);
                return 1;
            }
        }
    }
    double limit = cases[1].ms.Median();
    std::printf("### Screenshot (800 x 600 RGB, median of %d)\n\n", kRounds);
    std::printf("| writer | ms | bytes | time / libpng |\n|---|---|---|---|\n");
    for (const WriterCase& c : cases) {
        std::printf("| %s | %.1f | %ju | %.2f |\n", c.name, c.ms.Median(), c.bytes,
                    c.ms.Median() / limit);
    }
    return 0;
}
