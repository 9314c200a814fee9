/*
 * Fills a square texture from an image laid over the elevation model. DrapeTexture works out where
 * the corner texels fall in the image, reads the pixels between them into one window, then samples
 * that window for every texel. PositionIn gives positions in pixels of the full image and Sample
 * converts them to the window's own. The window is complete before the threads start; they share
 * it read-only and each task writes one texture row.
 */
#include "tools/import/draped_texture.h"

#include "terrain/patch_grid.h"
#include "terrain/thread_team.h"
#include "tools/blend.h"
#include "tools/import/gdal_errors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct ImagePosition {
    double column;
    double row;
};

// The image position under the mesh point (x, z). Resampled sample k covers the model's
// positions k to k + 1 scaled to its samples, so its centre is at (k + 0.5) / samples of the
// extent.
ImagePosition PositionIn(const ElevationSource& dem, const ElevationSource& image,
                         const double* inverse, const MapLayout& layout, double x, double z) {
    double acrossShare = (x + 0.5) / layout.demWidth;
    double downShare = (z + 0.5) / layout.demHeight;
    if (!(dem.georeferenced && image.georeferenced)) {
        return {acrossShare * image.width, downShare * image.height};
    }
    // The geotransform applies to the model's stored order, so a share is mirrored where the file
    // runs from the east or south: 0.25 across becomes 0.75.
    double column = (dem.columnsFromEast ? 1.0 - acrossShare : acrossShare) * dem.width;
    double row = (dem.rowsFromSouth ? 1.0 - downShare : downShare) * dem.height;
    const double* g = dem.geoTransform;
    double mapX = g[0] + column * g[1] + row * g[2];
    double mapY = g[3] + column * g[4] + row * g[5];
    return {inverse[0] + mapX * inverse[1] + mapY * inverse[2],
            inverse[3] + mapX * inverse[4] + mapY * inverse[5]};
}

// The image's pixels inside a window, read at most `limit` pixels a side, red first.
struct ImageWindow {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

bool ReadWindow(const ElevationSource& image, ImageWindow* window, std::string* reason) {
    int bands = GDALGetRasterCount(image.dataset);
    // With fewer than three bands, band 1 is read three times and gives grey; bands after the
    // third are ignored.
    int bandMap[3] = {1, bands >= 3 ? 2 : 1, bands >= 3 ? 3 : 1};
    window->pixels.resize(static_cast<std::size_t>(window->width) * window->height * 3);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // When the window is read smaller than it is, each pixel becomes the mean of those it covers,
    // so fine detail does not turn into speckle.
    extra.eResampleAlg = GRIORA_Average;
    ForgetGdalError();
    if (GDALDatasetRasterIOEx(image.dataset, GF_Read, window->left, window->top, window->columns,
                              window->rows, window->pixels.data(), window->width, window->height,
                              GDT_Byte, 3, bandMap, 3, 3 * window->width, 1, &extra) != CE_None) {
        *reason = WithGdalError("cannot be read");
        return false;
    }
    return true;
}

void Sample(const ImageWindow& window, ImagePosition position, std::uint8_t* texel) {
    // The half makes whole numbers fall on pixel centres. With left 100, 400 columns and width
    // 200, column 150 gives 50 * 200 / 400 - 0.5 = 24.5, an even blend of pixels 24 and 25.
    double column = (position.column - window.left) * window.width / window.columns - 0.5;
    double row = (position.row - window.top) * window.height / window.rows - 0.5;
    // Positions outside the window take its edge pixels, so ground beyond the image repeats the
    // image's border.
    column = std::clamp(column, 0.0, window.width - 1.0);
    row = std::clamp(row, 0.0, window.height - 1.0);
    int c0 = static_cast<int>(column);
    int r0 = static_cast<int>(row);
    int c1 = std::min(c0 + 1, window.width - 1);
    int r1 = std::min(r0 + 1, window.height - 1);
    double tc = column - c0;
    double tr = row - r0;
    auto at = [&](int c, int r, int channel) {
        return window.pixels[(static_cast<std::size_t>(r) * window.width + c) * 3 + channel];
    };
    for (int channel = 0; channel < 3; ++channel) {
        double top = Lerp<double>(at(c0, r0, channel), at(c1, r0, channel), tc);
        double bottom = Lerp<double>(at(c0, r1, channel), at(c1, r1, channel), tc);
        texel[channel] = static_cast<std::uint8_t>(std::lround(Lerp(top, bottom, tr)));
    }
}

} // namespace

// The texture must already be size x size with three channels. It is written only after the window
// has been read, so a failure leaves it as it was.
bool DrapeTexture(const std::string& path, const ElevationSource& dem, const MapLayout& layout,
                  int size, Image* texture, ThreadTeam* team, std::string* reason) {
    ElevationSource image;
    if (!image.OpenImage(path, reason)) {
        return false;
    }
    double inverse[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (dem.georeferenced && image.georeferenced &&
        GDALInvGeoTransform(const_cast<double*>(image.geoTransform), inverse) == 0) {
        *reason = "has a geotransform that cannot be inverted";
        return false;
    }
    auto positionOf = [&](int column, int row) {
        return PositionIn(dem, image, inverse, layout, TexelCentreX(layout.ExtentX(), column, size),
                          TexelCentreZ(layout.ExtentZ(), row, size));
    };
    // A texel's image position is an affine map of its column and row, so the four corner
    // texels bound them all.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int row : {0, size - 1}) {
        for (int column : {0, size - 1}) {
            ImagePosition position = positionOf(column, row);
            // Checked before the bounds are used: a NaN would pass the overlap test below, and
            // converting it to int is undefined.
            if (!std::isfinite(position.column) || !std::isfinite(position.row)) {
                *reason = "has a geotransform that places the model beyond any number of pixels";
                return false;
            }
            left = std::min(left, position.column);
            right = std::max(right, position.column);
            top = std::min(top, position.row);
            bottom = std::max(bottom, position.row);
        }
    }
    if (right < 0.0 || bottom < 0.0 || left > image.width || top > image.height) {
        *reason = "does not overlap the elevation model";
        return false;
    }
    // Clamped while still doubles: a far corner lies beyond any int.
    ImageWindow window;
    // Rounded outwards to whole pixels: a span from 10.7 to 20.2 reads columns 10 to 20, eleven in
    // all.
    window.left = static_cast<int>(std::clamp(std::floor(left), 0.0, image.width - 1.0));
    window.top = static_cast<int>(std::clamp(std::floor(top), 0.0, image.height - 1.0));
    int windowRight = static_cast<int>(std::clamp(std::ceil(right), 0.0, 1.0 * image.width));
    int windowBottom = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, 1.0 * image.height));
    // At least one pixel, even where the model only touches the image's edge, because Sample
    // divides by the window's columns and rows.
    window.columns = std::max(1, windowRight - window.left);
    window.rows = std::max(1, windowBottom - window.top);
    // Two pixels per texel at most bound the memory: for 1024 texels, 5000 columns are read as
    // 2048, while 600 stay 600.
    window.width = std::min(window.columns, 2 * size);
    window.height = std::min(window.rows, 2 * size);
    if (!ReadWindow(image, &window, reason)) {
        return false;
    }
    auto sampleRow = [&](std::size_t task) {
        int row = static_cast<int>(task);
        for (int column = 0; column < size; ++column) {
            Sample(window, positionOf(column, row), texture->Pixel(column, row));
        }
    };
    team->Run(static_cast<std::size_t>(size), sampleRow);
    return true;
}
