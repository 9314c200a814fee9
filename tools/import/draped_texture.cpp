#include "tools/import/draped_texture.h"

#include "terrain/patch_grid.h"
#include "terrain/thread_team.h"
#include "tools/blend.h"
#include "tools/import/gdal_errors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct ImagePosition {
    double column;
    double row;
};

// The image position under the mesh point (x, z). Resampled sample k covers the window's
// positions k to k + 1 scaled to its samples, so its centre is at (k + 0.5) / samples of the
// window's extent.
ImagePosition PositionIn(const ElevationSource& dem, const SourceWindow& covered,
                         const ElevationSource& image, const double* inverse,
                         const MapLayout& layout, double x, double z) {
    double acrossShare = (x + 0.5) / layout.demWidth;
    double downShare = (z + 0.5) / layout.demHeight;
    if (!(dem.georeferenced && image.georeferenced)) {
        return {(covered.left + acrossShare * covered.width) / dem.width * image.width,
                (covered.top + downShare * covered.height) / dem.height * image.height};
    }
    double column =
        covered.left + (dem.columnsFromEast ? 1.0 - acrossShare : acrossShare) * covered.width;
    double row = covered.top + (dem.rowsFromSouth ? 1.0 - downShare : downShare) * covered.height;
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

// A palette's colours by index, red first; an index beyond the table is black. The importer's
// formats keep their palettes as red, green and blue.
using Palette = std::array<std::array<double, 3>, 256>;

Palette PaletteOf(GDALColorTableH table) {
    Palette palette{};
    int entries = std::min(GDALGetColorEntryCount(table), static_cast<int>(palette.size()));
    for (int index = 0; index < entries; ++index) {
        const GDALColorEntry* entry = GDALGetColorEntry(table, index);
        palette[index] = {1.0 * entry->c1, 1.0 * entry->c2, 1.0 * entry->c3};
    }
    return palette;
}

// How much of source pixel `pixel` (covering pixel to pixel + 1) lies between `from` and `to`.
double Overlap(int pixel, double from, double to) {
    return std::min(pixel + 1.0, to) - std::max(1.0 * pixel, from);
}

// The edge of window pixel `pixel` in source pixels, of `pixels` shrunk to `size`.
double SourceEdge(int pixel, int pixels, int size) {
    return static_cast<double>(pixel) * pixels / size;
}

// Adds the colours of one row of source indices, each `weight` times the share of a window
// pixel it covers, to the window row's sums.
void AddRow(const Palette& palette, const std::uint8_t* indices, int columns, int width,
            double weight, double* sums) {
    for (int column = 0; column < width; ++column) {
        double from = SourceEdge(column, columns, width);
        double to = SourceEdge(column + 1, columns, width);
        for (int source = static_cast<int>(from); source < to; ++source) {
            double share = weight * Overlap(source, from, to);
            for (int channel = 0; channel < 3; ++channel) {
                sums[column * 3 + channel] += share * palette[indices[source]][channel];
            }
        }
    }
}

// As ReadWindow, for a palette image: each index is looked up before the window is shrunk,
// since an average of indices is no colour. A window pixel is the mean of the source pixels it
// covers, each weighed by the share of it that it covers. One source row is read at a time, so
// that a large image shrunk far takes no more memory than a row.
bool ReadPaletteWindow(const ElevationSource& image, const Palette& palette, ImageWindow* window,
                       std::string* reason) {
    window->pixels.resize(static_cast<std::size_t>(window->width) * window->height * 3);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(window->columns));
    std::vector<double> sums(static_cast<std::size_t>(window->width) * 3);
    double area = (1.0 * window->columns / window->width) * (1.0 * window->rows / window->height);
    for (int row = 0; row < window->height; ++row) {
        double from = SourceEdge(row, window->rows, window->height);
        double to = SourceEdge(row + 1, window->rows, window->height);
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int source = static_cast<int>(from); source < to; ++source) {
            ForgetGdalError();
            if (GDALRasterIO(image.band, GF_Read, window->left, window->top + source,
                             window->columns, 1, indices.data(), window->columns, 1, GDT_Byte, 0,
                             0) != CE_None) {
                *reason = WithGdalError("cannot be read");
                return false;
            }
            AddRow(palette, indices.data(), window->columns, window->width,
                   Overlap(source, from, to), sums.data());
        }
        for (std::size_t at = 0; at < sums.size(); ++at) {
            window->pixels[row * sums.size() + at] =
                static_cast<std::uint8_t>(std::lround(sums[at] / area));
        }
    }
    return true;
}

// False with the reason when the image's colours cannot be read into a texture: a palette
// whose indices are wider than a byte.
bool CheckDrapable(const ElevationSource& image, GDALColorTableH palette, std::string* reason) {
    if (palette == nullptr || GDALGetRasterDataType(image.band) == GDT_Byte) {
        return true;
    }
    *reason = "is a palette image of " + image.typeName +
              " samples; a texture's palette must index Byte samples: expand it first, e.g. "
              "with gdal_translate -expand rgb -ot Byte";
    return false;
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

bool DrapeTexture(const std::string& path, const ElevationSource& dem, const SourceWindow& covered,
                  const MapLayout& layout, int size, Image* texture, ThreadTeam* team,
                  std::string* reason) {
    ElevationSource image;
    if (!image.OpenImage(path, reason)) {
        return false;
    }
    GDALColorTableH palette = GDALGetRasterColorTable(image.band);
    if (!CheckDrapable(image, palette, reason)) {
        return false;
    }
    double inverse[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (dem.georeferenced && image.georeferenced &&
        GDALInvGeoTransform(const_cast<double*>(image.geoTransform), inverse) == 0) {
        *reason = "has a geotransform that cannot be inverted";
        return false;
    }
    auto positionOf = [&](int column, int row) {
        return PositionIn(dem, covered, image, inverse, layout,
                          TexelCentreX(layout.ExtentX(), column, size),
                          TexelCentreZ(layout.ExtentZ(), row, size));
    };
    // A texel's image position is an affine map of its column and row, so the four corner
    // texels bound them all.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int row : {0, size - 1}) {
        for (int column : {0, size - 1}) {
            ImagePosition position = positionOf(column, row);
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
    window.left = static_cast<int>(std::clamp(std::floor(left), 0.0, image.width - 1.0));
    window.top = static_cast<int>(std::clamp(std::floor(top), 0.0, image.height - 1.0));
    int windowRight = static_cast<int>(std::clamp(std::ceil(right), 0.0, 1.0 * image.width));
    int windowBottom = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, 1.0 * image.height));
    window.columns = std::max(1, windowRight - window.left);
    window.rows = std::max(1, windowBottom - window.top);
    window.width = std::min(window.columns, 2 * size);
    window.height = std::min(window.rows, 2 * size);
    bool read = palette != nullptr ? ReadPaletteWindow(image, PaletteOf(palette), &window, reason)
                                   : ReadWindow(image, &window, reason);
    if (!read) {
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
