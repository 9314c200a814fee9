#include "tools/app_icon.h"

#include <algorithm>
#include <cmath>

namespace {

// The corner radius as a share of the icon's side.
constexpr float kCornerShare = 0.18f;

// The mean colour of the texels that icon pixel (column, row) covers.
void AverageTexels(const Image& texture, int size, int column, int row, std::uint8_t* out) {
    int left = column * texture.width / size;
    int right = std::max(left + 1, (column + 1) * texture.width / size);
    int bottom = row * texture.height / size;
    int top = std::max(bottom + 1, (row + 1) * texture.height / size);
    long sums[3] = {0, 0, 0};
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint8_t* texel = texture.Pixel(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                sums[channel] += texel[channel];
            }
        }
    }
    long count = static_cast<long>(right - left) * (top - bottom);
    for (int channel = 0; channel < 3; ++channel) {
        out[channel] = static_cast<std::uint8_t>((sums[channel] + count / 2) / count);
    }
}

// How much of pixel (column, row) lies inside the rounded square, 0 to 255: one pixel of
// soft edge along the outline keeps the corners smooth at small sizes.
std::uint8_t Coverage(int size, int column, int row) {
    float radius = kCornerShare * size;
    float half = 0.5f * size;
    float dx = std::max(0.0f, std::fabs(column + 0.5f - half) - (half - radius));
    float dy = std::max(0.0f, std::fabs(row + 0.5f - half) - (half - radius));
    float outside = std::sqrt(dx * dx + dy * dy) - radius + 0.5f;
    float inside = std::clamp(1.0f - outside, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(inside * 255.0f));
}

} // namespace

Image MakeAppIcon(const Image& texture, int size) {
    Image icon(size, size, 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            std::uint8_t* pixel = icon.Pixel(column, row);
            AverageTexels(texture, size, column, row, pixel);
            pixel[3] = Coverage(size, column, row);
        }
    }
    return icon;
}
