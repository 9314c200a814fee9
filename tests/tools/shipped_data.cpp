#include "tests/tools/shipped_data.h"

#include "media/texture_manager.h"

TgaPicture::TgaPicture(const std::string& path)
    : pixels(TextureManager::ReadTga(path.c_str(), &width, &height, &channels)) {}

const unsigned char* TgaPicture::Pixel(int column, int row) const {
    // The reader pads every row to a multiple of four bytes.
    int stride = (width * channels + 3) / 4 * 4;
    return pixels.get() + row * stride + column * channels;
}
