#include "terrain/tiled_lod.h"

#include "platform/gl.h"
#include "terrain/heightmap_format.h"
#include "terrain/screen_reach.h"
#include "terrain/terrain_draw_state.h"
#include "terrain/tile_store.h"
#include "view/frustum.h"

#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

// Where the skirts end: below every height a 16-bit sample can give (0 to 255.996), so that
// a skirt closes a gap of any depth along its edge.
constexpr float kSkirtBottom = -1.0f;
// The most tiles that wait to be uploaded in a frame, the nearest kept.
constexpr int kPendingTiles = 64;
// The cells a side of a tile's blocks, each drawn at its own stride.
constexpr int kBlockCells = 32;
// The blocks a tile has at most: tiles of up to 1024 samples a side.
constexpr int kMostBlocks = 32 * 32;
// The four sides of a tile's grid, in the order of TiledLod::Mesh::skirts.
enum Side { kFirstRow, kLastRow, kFirstColumn, kLastColumn };

// Whether some of the box, with the skirts below it, lies inside every plane: for each plane
// its corner furthest inside.
bool BoxInView(const Frustum& frustum, const TiledLod::Box& box, float verticalScale) {
    for (const float* plane : frustum.planes) {
        float x = plane[0] >= 0.0f ? box.maxX : box.minX;
        float y = plane[1] >= 0.0f ? box.highest : kSkirtBottom * verticalScale;
        float z = plane[2] >= 0.0f ? box.maxZ : box.minZ;
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < 0.0f) {
            return false;
        }
    }
    return true;
}

// The vertical error that moves no point of the box by more than `pixelError` on the screen:
// the error's reach (screen_reach.h) at the box's nearest depth for the directions of its part
// of the picture. That depth is the larger of its corner's nearest along the view direction and
// the least depth of a point in view at the box's distance from the eye (a box beside or below
// the eye is seen only ahead of it), at least the near distance.
// `projected` gets how many pixels a unit of error there moves.
float AllowedError(const ScreenReach& reach, const Vector3& eye, const TiledLod::Box& box,
                   float pixelError, float* projected) {
    float centre[3] = {(box.minX + box.maxX) / 2.0f - eye.x,
                       (box.lowest + box.highest) / 2.0f - eye.y,
                       (box.minZ + box.maxZ) / 2.0f - eye.z};
    float radius = 0.5f * std::sqrt((box.maxX - box.minX) * (box.maxX - box.minX) +
                                    (box.highest - box.lowest) * (box.highest - box.lowest) +
                                    (box.maxZ - box.minZ) * (box.maxZ - box.minZ));
    float depth = 0.0f;
    if (reach.directed) {
        float corner[3] = {(reach.along[0] >= 0.0f ? box.minX : box.maxX) - eye.x,
                           (reach.along[1] >= 0.0f ? box.lowest : box.highest) - eye.y,
                           (reach.along[2] >= 0.0f ? box.minZ : box.maxZ) - eye.z};
        float dx = std::max({box.minX - eye.x, 0.0f, eye.x - box.maxX});
        float dy = std::max({box.lowest - eye.y, 0.0f, eye.y - box.highest});
        float dz = std::max({box.minZ - eye.z, 0.0f, eye.z - box.maxZ});
        depth = std::max(reach.Depth(corner),
                         reach.leastDepthPerDistance * std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    float nearest = std::max(depth, kNearDistance);
    *projected = reach.PixelsPerUnit(centre, radius, nearest) / nearest;
    return pixelError / *projected;
}

// Where sample `index` of a level of `levelSamples` lies along an axis of `finestSamples`,
// for a tile `tileSize` samples a side (the placement in tiled_lod.h).
float Placed(int level, int index, int levelSamples, int finestSamples, int tileSize) {
    float last = static_cast<float>(finestSamples - 1);
    if (index >= levelSamples - 1) {
        return last;
    }
    float spacing = std::ldexp(1.0f, level);
    float at = index * spacing;
    if (index % tileSize != 0) {
        at += (spacing - 1.0f) / 2.0f;
    }
    return std::min(at, last);
}

// The world height of a sample; nodata lies flat at 0 where the scene marks it.
float SampleHeight(std::uint16_t sample, bool marksNodata) {
    if (marksNodata && sample == kNodataSample) {
        return 0.0f;
    }
    return static_cast<float>(sample) / kWordSamplesPerUnit;
}

// A coarser level's distance from the finest, estimated from how its own detail grows with the
// stride (`strideErrors`, the distances of its samples from its strides' surfaces): each finer
// level lies from the next coarser as the stride-2 surface lies from the level, less by the
// growth from stride 2 to stride 4 at each level down, so that the distances below add up to
// e2 / (r - 1). The growth is taken between 2 (rough ground whose detail halves with each level,
// where the estimate is e2 itself) and 4 (smooth ground, whose distance goes with the square of
// the spacing), so that ground rougher than that is taken as rough.
float LevelError(const float* strideErrors, int strides) {
    if (strides < 2) {
        return std::numeric_limits<float>::infinity();
    }
    float e2 = strideErrors[1];
    float growth = strides > 2 && e2 > 0.0f ? std::clamp(strideErrors[2] / e2, 2.0f, 4.0f) : 2.0f;
    return e2 / (growth - 1.0f);
}

// The largest distance of a grid's samples within the cell of `stride` samples a side from
// (i0, j0) from the cell's two triangles (split along the diagonal from (i0 + stride, j0) to
// (i0, j0 + stride)), as they are drawn at that stride. The grid holds x, y, z a vertex, `side`
// vertices a row.
float CellDistance(const float* grid, int side, int i0, int j0, int stride) {
    auto y = [&](int i, int j) { return grid[((j0 + j) * side + i0 + i) * 3 + 1]; };
    float h00 = y(0, 0);
    float h10 = y(stride, 0);
    float h01 = y(0, stride);
    float h11 = y(stride, stride);
    float step = 1.0f / static_cast<float>(stride);
    float distance = 0.0f;
    for (int j = 0; j <= stride; ++j) {
        float fz = static_cast<float>(j) * step;
        // Up to the diagonal the first triangle, past it the second.
        for (int i = 0; i <= stride - j; ++i) {
            float fx = static_cast<float>(i) * step;
            float drawn = h00 + fx * (h10 - h00) + fz * (h01 - h00);
            distance = std::max(distance, std::fabs(y(i, j) - drawn));
        }
        for (int i = stride - j + 1; i <= stride; ++i) {
            float fx = static_cast<float>(i) * step;
            float drawn = h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
            distance = std::max(distance, std::fabs(y(i, j) - drawn));
        }
    }
    return distance;
}

} // namespace

std::size_t UploadedTileBytes(int tileSize) {
    std::size_t side = static_cast<std::size_t>(tileSize) + 1;
    std::size_t lines = static_cast<std::size_t>(std::max(1, tileSize / kBlockCells)) + 1;
    std::size_t vertices = side * side + 2 * lines * side;
    std::size_t texels = static_cast<std::size_t>(tileSize) * static_cast<std::size_t>(tileSize);
    return 2 * vertices * 3 * sizeof(float) + 4 * texels;
}

TiledMemoryShare ShareTiledMemory(std::size_t budgetBytes, int tileSize) {
    std::size_t each = UploadedTileBytes(tileSize);
    std::size_t uploaded = budgetBytes / 2 / each;
    return TiledMemoryShare{budgetBytes - uploaded * each, static_cast<int>(uploaded)};
}

// The tile's colours, in a scene that marks nodata with its nodata samples in the neutral grey
// of nodata, whatever its colours file holds there.
const std::uint8_t* TiledLod::NodataInGrey(const TileData& tile) {
    if (!marksNodata) {
        return tile.rgb.data();
    }
    std::size_t samples = tile.heights.size();
    std::copy(tile.rgb.begin(), tile.rgb.begin() + static_cast<std::ptrdiff_t>(3 * samples),
              texels.get());
    for (std::size_t s = 0; s < samples; ++s) {
        if (tile.heights[s] == kNodataSample) {
            std::fill(&texels[3 * s], &texels[3 * s] + 3, kNodataGrey);
        }
    }
    return texels.get();
}

// The frame's view, as the walk reads it.
struct TiledLod::Walk {
    Vector3 eye;
    ScreenReach reach;
    float pixelError;
    // The heights are drawn this many times as high as the tiles hold them.
    float verticalScale;
    const Frustum* frustum;
};

TiledLod::~TiledLod() = default;

bool TiledLod::Start(TileStore* tiles, PyramidShape pyramid, int meshes) {
    if (pyramid.levelCount <= 0 || pyramid.tileSize <= 1) {
        return false;
    }
    shape = pyramid;
    int coarsest = pyramid.levelCount - 1;
    int coarsestTiles = pyramid.TilesAcross(coarsest) * pyramid.TilesDown(coarsest);
    meshCount = std::max(meshes, coarsestTiles + 4);
    int side = pyramid.tileSize + 1;
    blocksAlong = std::max(1, pyramid.tileSize / kBlockCells);
    blockCells = pyramid.tileSize / blocksAlong;
    strideCount = 1;
    while (strideCount < kStrides && (1 << strideCount) <= blockCells &&
           blockCells % (1 << strideCount) == 0) {
        ++strideCount;
    }
    int lines = blocksAlong + 1;
    verticesPerMesh = side * side + 2 * lines * side;
    int blocks = blocksAlong * blocksAlong;
    stackCapacity = coarsestTiles + 4 * meshCount;
    pendingCapacity = kPendingTiles;
    this->meshes.reset(new (std::nothrow) Mesh[meshCount]);
    positions.reset(
        new (std::nothrow) float[static_cast<std::size_t>(meshCount) * verticesPerMesh * 3]);
    texCoords.reset(new (std::nothrow) float[static_cast<std::size_t>(verticesPerMesh) * 2]);
    texels.reset(
        new (std::nothrow)
            std::uint8_t[static_cast<std::size_t>(pyramid.tileSize) * pyramid.tileSize * 3]);
    blockLists.reset(new (std::nothrow) IndexRun[blocks * kStrides * 5]);
    blockIndexCount = 0;
    for (int si = 0; si < kStrides; ++si) {
        std::size_t along = static_cast<std::size_t>(blockCells >> si);
        blockIndexCount += blocks * (along * along + 4 * along) * 6;
    }
    blockIndices.reset(new (std::nothrow) std::uint32_t[blockIndexCount]);
    placedAlong.reset(new (std::nothrow) float[2 * side]);
    blockBounds.reset(new (std::nothrow) float[static_cast<std::size_t>(meshCount) * blocks * 2]);
    blockErrors.reset(
        new (std::nothrow) float[static_cast<std::size_t>(meshCount) * blocks * kStrides]);
    blockLevelErrors.reset(new (std::nothrow) float[static_cast<std::size_t>(meshCount) * blocks]);
    blockAllowed.reset(new (std::nothrow) float[blocks]);
    drawStrides.reset(new (std::nothrow)
                          std::uint8_t[static_cast<std::size_t>(meshCount) * blocks]);
    drawList.reset(new (std::nothrow) int[meshCount]);
    stack.reset(new (std::nothrow) int[stackCapacity]);
    pending.reset(new (std::nothrow) Pending[pendingCapacity]);
    if (!this->meshes || !positions || !texCoords || !texels || !drawList || !stack || !pending ||
        !blockLists || !blockIndices || !placedAlong || !blockBounds || !blockErrors ||
        !blockLevelErrors || !blockAllowed || !drawStrides) {
        return false;
    }
    int t = pyramid.tileSize;
    auto texCoordOf = [&](int vertex, int i, int j) {
        texCoords[2 * vertex] = (static_cast<float>(i) + 0.5f) / t;
        texCoords[2 * vertex + 1] = (static_cast<float>(j) + 0.5f) / t;
    };
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            texCoordOf(j * side + i, i, j);
        }
    }
    for (int line = 0; line < lines; ++line) {
        for (int k = 0; k < side; ++k) {
            texCoordOf(LoweredRow(line) + k, k, line * blockCells);
            texCoordOf(LoweredColumn(line) + k, line * blockCells, k);
        }
    }
    MakeBlockLists();
    store = tiles;
    return true;
}

int TiledLod::LoweredRow(int line) const {
    int side = shape.tileSize + 1;
    return side * side + line * side;
}

int TiledLod::LoweredColumn(int line) const {
    int side = shape.tileSize + 1;
    return side * side + (blocksAlong + 1 + line) * side;
}

// Cell k of side s's skirt, `stride` grid cells long, on the block line `line` away from that
// side (0: the tile's own side): the grid's vertices joined to their lowered copies.
void TiledLod::SkirtCell(int s, int line, int k, int stride, std::uint32_t* out) const {
    int side = shape.tileSize + 1;
    int t = shape.tileSize;
    int along = k * stride;
    int at = s == kFirstRow || s == kFirstColumn ? line * blockCells : t - line * blockCells;
    bool row = s == kFirstRow || s == kLastRow;
    auto top = static_cast<std::uint32_t>(row ? at * side + along : along * side + at);
    std::uint32_t topNext = top + static_cast<std::uint32_t>(row ? stride : stride * side);
    int lineIndex = at / blockCells;
    auto low = static_cast<std::uint32_t>((row ? LoweredRow(lineIndex) : LoweredColumn(lineIndex)) +
                                          along);
    std::uint32_t lowNext = low + static_cast<std::uint32_t>(stride);
    std::uint32_t corners[6] = {top, low, topNext, topNext, low, lowNext};
    std::copy(corners, corners + 6, out);
}

void TiledLod::MakeBlockLists() {
    int side = shape.tileSize + 1;
    std::size_t at = 0;
    for (int b = 0; b < blocksAlong * blocksAlong; ++b) {
        int bx = b % blocksAlong;
        int by = b / blocksAlong;
        for (int si = 0; si < strideCount; ++si) {
            int stride = 1 << si;
            int cells = blockCells / stride;
            IndexRun* runs = &blockLists[(b * kStrides + si) * 5];
            runs[0].start = at;
            for (int j = 0; j < cells; ++j) {
                for (int i = 0; i < cells; ++i) {
                    auto v = static_cast<std::uint32_t>((by * blockCells + j * stride) * side +
                                                        bx * blockCells + i * stride);
                    std::uint32_t next = v + static_cast<std::uint32_t>(stride * side);
                    auto s = static_cast<std::uint32_t>(stride);
                    std::uint32_t corners[6] = {v, next, v + s, v + s, next, next + s};
                    std::copy(corners, corners + 6, &blockIndices[at]);
                    at += 6;
                }
            }
            runs[0].count = at - runs[0].start;
            // The block's four sides, each on its own block line, counted from that side.
            int lineFromSide[4] = {by, blocksAlong - 1 - by, bx, blocksAlong - 1 - bx};
            for (int s = 0; s < 4; ++s) {
                runs[s + 1].start = at;
                int offset = s == kFirstRow || s == kLastRow ? bx * blockCells : by * blockCells;
                for (int k = 0; k < cells; ++k) {
                    SkirtCell(s, lineFromSide[s], offset / stride + k, stride, &blockIndices[at]);
                    at += 6;
                }
                runs[s + 1].count = at - runs[s + 1].start;
            }
        }
    }
}

// Each block's lowest and highest height, and for each stride the largest distance of its
// samples from the surface that stride draws (at least that of the stride below).
void TiledLod::MeasureBlocks(int m, int level) {
    int side = shape.tileSize + 1;
    int blocks = blocksAlong * blocksAlong;
    const float* grid = &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3];
    float* bounds = &blockBounds[static_cast<std::size_t>(m) * blocks * 2];
    float* errors = &blockErrors[static_cast<std::size_t>(m) * blocks * kStrides];
    float* blockLevelErrors = &this->blockLevelErrors[static_cast<std::size_t>(m) * blocks];
    auto y = [&](int i, int j) { return grid[(j * side + i) * 3 + 1]; };
    for (int b = 0; b < blocks; ++b) {
        int x0 = b % blocksAlong * blockCells;
        int z0 = b / blocksAlong * blockCells;
        float lowest = std::numeric_limits<float>::max();
        float highest = std::numeric_limits<float>::lowest();
        for (int j = 0; j <= blockCells; ++j) {
            for (int i = 0; i <= blockCells; ++i) {
                lowest = std::min(lowest, y(x0 + i, z0 + j));
                highest = std::max(highest, y(x0 + i, z0 + j));
            }
        }
        bounds[2 * b] = lowest;
        bounds[2 * b + 1] = highest;
        errors[b * kStrides] = 0.0f;
        for (int si = 1; si < strideCount; ++si) {
            int stride = 1 << si;
            float error = errors[b * kStrides + si - 1];
            for (int cj = z0; cj < z0 + blockCells; cj += stride) {
                for (int ci = x0; ci < x0 + blockCells; ci += stride) {
                    error = std::max(error, CellDistance(grid, side, ci, cj, stride));
                }
            }
            errors[b * kStrides + si] = error;
        }
        blockLevelErrors[b] = level == 0 ? 0.0f : LevelError(&errors[b * kStrides], strideCount);
    }
}

int TiledLod::FindMesh(TileKey key) const {
    for (int m = 0; m < meshCount; ++m) {
        if (meshes[m].inUse && meshes[m].key == key) {
            return m;
        }
    }
    return -1;
}

bool TiledLod::HasCoarsestLevel() const {
    int coarsest = shape.levelCount - 1;
    for (int row = 0; row < shape.TilesDown(coarsest); ++row) {
        for (int column = 0; column < shape.TilesAcross(coarsest); ++column) {
            TileKey key{coarsest, column, row};
            if (FindMesh(key) < 0 && !TileFailed(store, key)) {
                return false;
            }
        }
    }
    return true;
}

float TiledLod::PlacedX(int level, int column) const {
    return Placed(level, column, shape.LevelWidth(level), shape.width, shape.tileSize);
}

float TiledLod::PlacedZ(int level, int row) const {
    return Placed(level, row, shape.LevelHeight(level), shape.height, shape.tileSize);
}

// Sample (column, row) of `level` beyond the tile being uploaded: from its own tile, resident
// in the store or uploaded, else from `parent`'s grid (which covers it: a tile's grid reaches
// its neighbours' first samples), else NaN.
float TiledLod::LevelSampleHeight(int level, int column, int row, int parent) const {
    int t = shape.tileSize;
    TileKey key{level, column / t, row / t};
    if (const TileData* tile = FindTile(store, key)) {
        return SampleHeight(tile->heights[(row % t) * t + column % t], marksNodata);
    }
    int side = t + 1;
    int own = FindMesh(key);
    if (own >= 0) {
        const float* grid = &positions[static_cast<std::size_t>(own) * verticesPerMesh * 3];
        return grid[((row % t) * side + column % t) * 3 + 1];
    }
    if (parent < 0) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const Mesh& above = meshes[parent];
    const float* grid = &positions[static_cast<std::size_t>(parent) * verticesPerMesh * 3];
    float u = std::clamp((column - above.key.column * 2 * t) / 2.0f, 0.0f,
                         static_cast<float>(above.across - 1));
    float v =
        std::clamp((row - above.key.row * 2 * t) / 2.0f, 0.0f, static_cast<float>(above.down - 1));
    int i = std::min(static_cast<int>(u), above.across - 2 < 0 ? 0 : above.across - 2);
    int j = std::min(static_cast<int>(v), above.down - 2 < 0 ? 0 : above.down - 2);
    int i1 = std::min(i + 1, above.across - 1);
    int j1 = std::min(j + 1, above.down - 1);
    float fu = u - i;
    float fv = v - j;
    auto y = [&](int a, int b) { return grid[(b * side + a) * 3 + 1]; };
    return (y(i, j) * (1 - fu) + y(i1, j) * fu) * (1 - fv) +
           (y(i, j1) * (1 - fu) + y(i1, j1) * fu) * fv;
}

int TiledLod::FreeMesh() {
    int coarsest = shape.levelCount - 1;
    int oldest = -1;
    for (int m = 0; m < meshCount; ++m) {
        const Mesh& mesh = meshes[m];
        if (!mesh.inUse) {
            return m;
        }
        if (mesh.key.level != coarsest && mesh.lastFrame < frame &&
            (oldest < 0 || mesh.lastFrame < meshes[oldest].lastFrame)) {
            oldest = m;
        }
    }
    return oldest;
}

bool TiledLod::Upload(TileKey key, const TileData& tile, int parent) {
    int m = FreeMesh();
    if (m < 0) {
        return false;
    }
    Mesh& mesh = meshes[m];
    mesh.inUse = false;
    int t = shape.tileSize;
    int side = t + 1;
    int ownAcross = std::min(t, shape.LevelWidth(key.level) - key.column * t);
    int ownDown = std::min(t, shape.LevelHeight(key.level) - key.row * t);
    mesh.skirts[kFirstRow] = key.row > 0;
    mesh.skirts[kLastRow] = key.row + 1 < shape.TilesDown(key.level);
    mesh.skirts[kFirstColumn] = key.column > 0;
    mesh.skirts[kLastColumn] = key.column + 1 < shape.TilesAcross(key.level);
    mesh.across = ownAcross + (mesh.skirts[kLastColumn] ? 1 : 0);
    mesh.down = ownDown + (mesh.skirts[kLastRow] ? 1 : 0);
    float* grid = &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3];
    float* placedX = &placedAlong[0];
    float* placedZ = &placedAlong[side];
    for (int i = 0; i < mesh.across; ++i) {
        placedX[i] = PlacedX(key.level, key.column * t + i);
    }
    for (int j = 0; j < mesh.down; ++j) {
        placedZ[j] = PlacedZ(key.level, key.row * t + j);
    }
    mesh.lowest = std::numeric_limits<float>::max();
    mesh.highest = std::numeric_limits<float>::lowest();
    for (int j = 0; j < mesh.down; ++j) {
        for (int i = 0; i < mesh.across; ++i) {
            float height = std::numeric_limits<float>::quiet_NaN();
            if (i < ownAcross && j < ownDown) {
                height = SampleHeight(tile.heights[j * t + i], marksNodata);
            } else {
                height = LevelSampleHeight(key.level, key.column * t + i, key.row * t + j, parent);
            }
            if (std::isnan(height)) {
                int a = std::min(i, ownAcross - 1);
                int b = std::min(j, ownDown - 1);
                height = SampleHeight(tile.heights[b * t + a], marksNodata);
            }
            float* vertex = &grid[(j * side + i) * 3];
            vertex[0] = placedX[i];
            vertex[1] = height;
            vertex[2] = placedZ[j];
            mesh.lowest = std::min(mesh.lowest, height);
            mesh.highest = std::max(mesh.highest, height);
        }
    }
    // A tile at the map's far edges has fewer samples: its grid is filled out with copies of
    // its last column and row, cells of no area, so that every tile is drawn in the same blocks.
    for (int j = 0; j < side; ++j) {
        for (int i = j < mesh.down ? mesh.across : 0; i < side; ++i) {
            const float* last =
                &grid[(std::min(j, mesh.down - 1) * side + std::min(i, mesh.across - 1)) * 3];
            std::copy(last, last + 3, &grid[(j * side + i) * 3]);
        }
    }
    // The lowered copies of the block lines, which the skirts hang down to.
    for (int line = 0; line <= blocksAlong; ++line) {
        int at = line * blockCells;
        for (int k = 0; k < side; ++k) {
            float* low = &grid[(LoweredRow(line) + k) * 3];
            std::copy(&grid[(at * side + k) * 3], &grid[(at * side + k) * 3] + 3, low);
            low[1] = kSkirtBottom;
            low = &grid[(LoweredColumn(line) + k) * 3];
            std::copy(&grid[(k * side + at) * 3], &grid[(k * side + at) * 3] + 3, low);
            low[1] = kSkirtBottom;
        }
    }
    MeasureBlocks(m, key.level);
    mesh.minX = grid[0];
    mesh.minZ = grid[2];
    mesh.maxX = grid[((mesh.down - 1) * side + mesh.across - 1) * 3];
    mesh.maxZ = grid[((mesh.down - 1) * side + mesh.across - 1) * 3 + 2];

    mesh.textured = !tile.rgb.empty();
    if (mesh.textured) {
        if (mesh.texture == 0) {
            GLuint name = 0;
            glGenTextures(1, &name);
            mesh.texture = name;
        }
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, mesh.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, t, t, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     NodataInGrey(tile));
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    if (!buffersTried) {
        buffersTried = true;
        buffers.Load();
        UploadSharedBuffers();
    }
    if (allowBufferObjects && buffers.genBuffers != nullptr) {
        if (mesh.vertexBuffer == 0) {
            GLuint name = 0;
            buffers.genBuffers(1, &name);
            mesh.vertexBuffer = name;
        }
        buffers.bindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        buffers.bufferData(GL_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(sizeof(float) * 3 * verticesPerMesh), grid,
                           GL_STATIC_DRAW);
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    mesh.key = key;
    mesh.lastFrame = frame;
    mesh.inUse = true;
    ++uploads;
    if (parent >= 0 && meshes[parent].key.level == key.level + 1) {
        MeasureParent(m, parent);
    }
    return true;
}

// Once a child has come, the parent's blocks over it have their distance from the finest level
// measured in place of the estimate: the largest distance of the child's samples from the
// parent's drawn surface, with the child's own distance from the finest there. So a coarse
// level whose detail the estimate overrates (ground whose fine detail is lost in one level and
// aliased above it) is drawn as far as it truly serves, once the view has been near it.
void TiledLod::MeasureParent(int m, int parent) {
    const Mesh& child = meshes[m];
    const Mesh& above = meshes[parent];
    int t = shape.tileSize;
    int side = t + 1;
    int blocks = blocksAlong * blocksAlong;
    const float* grid = &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3];
    const float* upper = &positions[static_cast<std::size_t>(parent) * verticesPerMesh * 3];
    const float* childLevel = &blockLevelErrors[static_cast<std::size_t>(m) * blocks];
    float* parentLevel = &blockLevelErrors[static_cast<std::size_t>(parent) * blocks];
    // The child's quadrant of the parent's grid, in the parent's cells.
    int offsetI = (child.key.column - 2 * above.key.column) * t / 2;
    int offsetJ = (child.key.row - 2 * above.key.row) * t / 2;
    float measured[kMostBlocks] = {};
    for (int j = 0; j < child.down; ++j) {
        for (int i = 0; i < child.across; ++i) {
            float u = std::min(offsetI + i / 2.0f, static_cast<float>(above.across - 1));
            float v = std::min(offsetJ + j / 2.0f, static_cast<float>(above.down - 1));
            int i0 = std::min(static_cast<int>(u), std::max(above.across - 2, 0));
            int j0 = std::min(static_cast<int>(v), std::max(above.down - 2, 0));
            float fx = std::min(u - i0, 1.0f);
            float fz = std::min(v - j0, 1.0f);
            auto y = [&](int a, int b) { return upper[(b * side + a) * 3 + 1]; };
            float h00 = y(i0, j0);
            float h10 = y(std::min(i0 + 1, above.across - 1), j0);
            float h01 = y(i0, std::min(j0 + 1, above.down - 1));
            float h11 = y(std::min(i0 + 1, above.across - 1), std::min(j0 + 1, above.down - 1));
            float drawn = fx + fz <= 1.0f
                              ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                              : h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
            int own = std::min(j / blockCells, blocksAlong - 1) * blocksAlong +
                      std::min(i / blockCells, blocksAlong - 1);
            int b = std::min(j0 / blockCells, blocksAlong - 1) * blocksAlong +
                    std::min(i0 / blockCells, blocksAlong - 1);
            float error = std::fabs(grid[(j * side + i) * 3 + 1] - drawn) + childLevel[own];
            measured[b] = std::max(measured[b], error);
        }
    }
    for (int b = 0; b < blocks; ++b) {
        int bx = b % blocksAlong * blockCells;
        int by = b / blocksAlong * blockCells;
        if (bx >= offsetI && bx < offsetI + t / 2 && by >= offsetJ && by < offsetJ + t / 2) {
            parentLevel[b] = measured[b];
        }
    }
}

void TiledLod::AskForChildren(int m, float priority, bool* allUploaded) {
    const TileKey key = meshes[m].key;
    int level = key.level - 1;
    *allUploaded = true;
    for (int row = 2 * key.row; row <= 2 * key.row + 1 && row < shape.TilesDown(level); ++row) {
        for (int column = 2 * key.column;
             column <= 2 * key.column + 1 && column < shape.TilesAcross(level); ++column) {
            TileKey child{level, column, row};
            int uploaded = FindMesh(child);
            if (uploaded >= 0) {
                meshes[uploaded].lastFrame = frame;
                continue;
            }
            *allUploaded = false;
            if (TileFailed(store, child)) {
                continue;
            }
            if (FindTile(store, child) == nullptr) {
                RequestTile(store, child, priority);
                continue;
            }
            // Keep the nearest waiting tiles: the lowest priority gives way when full.
            int at = pendingCount;
            if (pendingCount == pendingCapacity) {
                at = 0;
                for (int p = 1; p < pendingCount; ++p) {
                    at = pending[p].priority < pending[at].priority ? p : at;
                }
                if (pending[at].priority >= priority) {
                    continue;
                }
            } else {
                ++pendingCount;
            }
            pending[at] = Pending{child, priority, m};
        }
    }
}

// A block's distance from the finest level drawn at stride 2^si: the distance of the level's
// samples from the stride's surface, with the level's own distance from the finest.
float TiledLod::DrawnError(int m, int b, int si) const {
    std::size_t block = static_cast<std::size_t>(m) * blocksAlong * blocksAlong + b;
    return blockErrors[block * kStrides + si] + blockLevelErrors[block];
}

// The tile's box and its blocks', heights as drawn.
TiledLod::Box TiledLod::MeshBox(const Mesh& mesh, float verticalScale) const {
    return Box{mesh.minX, mesh.maxX, mesh.lowest * verticalScale, mesh.highest * verticalScale,
               mesh.minZ, mesh.maxZ};
}

TiledLod::Box TiledLod::BlockBox(int m, int b, float verticalScale) const {
    int blocks = blocksAlong * blocksAlong;
    const float* bounds = &blockBounds[static_cast<std::size_t>(m) * blocks * 2];
    const float* grid = &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3];
    int side = shape.tileSize + 1;
    int bx = b % blocksAlong;
    int by = b / blocksAlong;
    const float* first = &grid[(by * blockCells * side + bx * blockCells) * 3];
    const float* last = &grid[(((by + 1) * blockCells) * side + (bx + 1) * blockCells) * 3];
    return Box{first[0], last[0], bounds[2 * b] * verticalScale, bounds[2 * b + 1] * verticalScale,
               first[2], last[2]};
}

// Each block's allowed error in blockAllowed (negative for a block out of view); whether some
// block in view is too coarse at this level even drawn at its every sample, and if so in
// `priority` how far too coarse, over its distance (the nearest and coarsest first).
bool TiledLod::ReachBlocks(int m, const Walk& walk, float* priority) {
    int blocks = blocksAlong * blocksAlong;
    bool tooCoarse = false;
    *priority = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        Box box = BlockBox(m, b, walk.verticalScale);
        blockAllowed[b] = -1.0f;
        if (!BoxInView(*walk.frustum, box, walk.verticalScale)) {
            continue;
        }
        float projected = 0.0f;
        blockAllowed[b] = AllowedError(walk.reach, walk.eye, box, walk.pixelError, &projected);
        float error = DrawnError(m, b, 0) * walk.verticalScale;
        if (error > blockAllowed[b]) {
            tooCoarse = true;
            *priority = std::max(*priority, error * projected * projected);
        }
    }
    return tooCoarse;
}

void TiledLod::Visit(int m, const Walk& walk) {
    Mesh& mesh = meshes[m];
    if (!BoxInView(*walk.frustum, MeshBox(mesh, walk.verticalScale), walk.verticalScale)) {
        return;
    }
    mesh.lastFrame = frame;
    float priority = 0.0f;
    bool tooCoarse = ReachBlocks(m, walk, &priority);
    if (mesh.key.level > 0 && tooCoarse) {
        bool allUploaded = false;
        AskForChildren(m, priority, &allUploaded);
        if (allUploaded) {
            const TileKey key = mesh.key;
            for (int row = 2 * key.row; row <= 2 * key.row + 1; ++row) {
                for (int column = 2 * key.column; column <= 2 * key.column + 1; ++column) {
                    int child = FindMesh({key.level - 1, column, row});
                    if (child >= 0 && stackCount < stackCapacity) {
                        stack[stackCount++] = child;
                    }
                }
            }
            return;
        }
    }
    int cells = (mesh.across - 1) * (mesh.down - 1);
    if (cells == 0) {
        // A tile one sample wide, past its neighbour's last column: nothing to draw.
        return;
    }
    ChooseBlockStrides(m, drawCount, walk);
    drawList[drawCount++] = m;
}

// Each block in view at the largest stride whose estimated distance from the finest level stays
// within the block's allowed error.
void TiledLod::ChooseBlockStrides(int m, int drawn, const Walk& walk) {
    const Mesh& mesh = meshes[m];
    int blocks = blocksAlong * blocksAlong;
    std::uint8_t* strides = &drawStrides[static_cast<std::size_t>(drawn) * blocks];
    for (int b = 0; b < blocks; ++b) {
        strides[b] = 0;
        if (blockAllowed[b] < 0.0f) {
            continue;
        }
        int si = 0;
        while (si + 1 < strideCount &&
               DrawnError(m, b, si + 1) * walk.verticalScale <= blockAllowed[b]) {
            ++si;
        }
        strides[b] = static_cast<std::uint8_t>(si + 1);
    }
    for (int b = 0; b < blocks; ++b) {
        if (strides[b] == 0) {
            continue;
        }
        int si = strides[b] - 1;
        int bx = b % blocksAlong;
        int by = b / blocksAlong;
        for (int part = 0; part < 5; ++part) {
            if (part == 0 || BlockSideHangsSkirt(mesh, strides, bx, by, part - 1)) {
                triangleCount +=
                    static_cast<int>(blockLists[(b * kStrides + si) * 5 + part].count / 3);
            }
        }
    }
}

// The tile's own sides hang skirts where a neighbour lies beyond; its inner block lines where
// they lie within its samples (a line in the filled-out part would be a wall on the map's edge)
// and the block beyond is drawn at another stride (blocks of one stride share their edge's
// vertices; a block out of view shows no gap).
bool TiledLod::BlockSideHangsSkirt(const Mesh& mesh, const std::uint8_t* strides, int bx, int by,
                                   int s) const {
    bool row = s == kFirstRow || s == kLastRow;
    int line = s == kFirstRow ? by : s == kLastRow ? by + 1 : s == kFirstColumn ? bx : bx + 1;
    if (line == 0 || line == blocksAlong) {
        return mesh
            .skirts[line == 0 ? (row ? kFirstRow : kFirstColumn) : (row ? kLastRow : kLastColumn)];
    }
    if (line * blockCells >= (row ? mesh.down : mesh.across) - 1) {
        return false;
    }
    int beyond = (by + (s == kFirstRow  ? -1
                        : s == kLastRow ? 1
                                        : 0)) *
                     blocksAlong +
                 bx +
                 (s == kFirstColumn  ? -1
                  : s == kLastColumn ? 1
                                     : 0);
    return strides[beyond] != 0 && strides[beyond] != strides[by * blocksAlong + bx];
}

// The waiting tiles, the highest priority first, while the frame's uploads keep within
// `budget` ms: another is started only while the time spent so far and an upload's average this
// frame stay within it, and the first always is, so that the tiles keep coming on a slow
// machine.
void TiledLod::UploadPending(double budget) {
    std::sort(pending.get(), pending.get() + pendingCount,
              [](const Pending& a, const Pending& b) { return a.priority > b.priority; });
    Clock::time_point start = Clock::now();
    for (int p = 0; p < pendingCount; ++p) {
        double spent = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (p > 0 && spent + spent / p > budget) {
            return;
        }
        if (const TileData* tile = FindTile(store, pending[p].key)) {
            Upload(pending[p].key, *tile, pending[p].parent);
        }
    }
}

// The frame's upload budget in ms: its share of the frame before, within the least and the most.
double TiledLod::UploadBudget() {
    Clock::time_point now = Clock::now();
    double share = 0.0;
    if (lastUpdate != Clock::time_point{}) {
        share = uploadShareOfFrame *
                std::chrono::duration<double, std::milli>(now - lastUpdate).count();
    }
    lastUpdate = now;
    return std::max(uploadMilliseconds, std::min(share, kTileUploadMostMilliseconds));
}

void TiledLod::Update(const LodView& view, const Frustum& frustum) {
    double budget = UploadBudget();
    ++frame;
    drawCount = 0;
    triangleCount = 0;
    pendingCount = 0;
    stackCount = 0;
    int coarsest = shape.levelCount - 1;
    for (int row = 0; row < shape.TilesDown(coarsest); ++row) {
        for (int column = 0; column < shape.TilesAcross(coarsest); ++column) {
            TileKey key{coarsest, column, row};
            int m = FindMesh(key);
            if (m < 0 && !TileFailed(store, key)) {
                if (const TileData* tile = FindTile(store, key)) {
                    Upload(key, *tile, -1);
                    m = FindMesh(key);
                } else {
                    RequestTile(store, key, std::numeric_limits<float>::max());
                }
            }
            if (m >= 0 && stackCount < stackCapacity) {
                stack[stackCount++] = m;
            }
        }
    }
    Walk walk{view.eye, ReachOnScreen(view, frustum), view.pixelError, view.verticalScale,
              &frustum};
    while (stackCount > 0) {
        Visit(stack[--stackCount], walk);
    }
    UploadPending(budget);
    EndTileFrame(store);
}

// The texture coordinates and the blocks' index lists, the same for every tile, in buffer
// objects of their own: drawn from client arrays, every draw of a block would have the driver
// copy the stretch of them it reaches (a skirt's reaches from its block to the lowered lines at
// the grid's end).
void TiledLod::UploadSharedBuffers() {
    if (!allowBufferObjects || buffers.genBuffers == nullptr) {
        return;
    }
    GLuint names[2] = {0, 0};
    buffers.genBuffers(2, names);
    texCoordBuffer = names[0];
    indexBuffer = names[1];
    buffers.bindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    buffers.bufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(sizeof(float) * 2 * verticesPerMesh),
                       texCoords.get(), GL_STATIC_DRAW);
    buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    buffers.bufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(sizeof(std::uint32_t) * blockIndexCount),
                       blockIndices.get(), GL_STATIC_DRAW);
    buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TiledLod::DrawMesh(const Mesh& mesh, int drawn, const float* base, bool fromBuffers) {
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    } else {
        glVertexPointer(3, GL_FLOAT, 0, base);
    }
    if (mesh.textured) {
        glBindTexture(GL_TEXTURE_2D, mesh.texture);
    }
    {
        int blocks = blocksAlong * blocksAlong;
        const std::uint8_t* strides = &drawStrides[static_cast<std::size_t>(drawn) * blocks];
        for (int b = 0; b < blocks; ++b) {
            if (strides[b] == 0) {
                continue;
            }
            int si = strides[b] - 1;
            for (int part = 0; part < 5; ++part) {
                if (part > 0 && !BlockSideHangsSkirt(mesh, strides, b % blocksAlong,
                                                     b / blocksAlong, part - 1)) {
                    continue;
                }
                const IndexRun& run = blockLists[(b * kStrides + si) * 5 + part];
                const std::uint32_t* first = &blockIndices[run.start];
                if (fromBuffers) {
                    first = nullptr;
                    first += run.start;
                }
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                               first);
            }
        }
    }
}

void TiledLod::Draw(bool texturing) {
    bool textured = false;
    for (int d = 0; d < drawCount; ++d) {
        textured = textured || meshes[drawList[d]].textured;
    }
    BeginTerrainDrawStateUnbound(textured);
    bool fromBuffers = allowBufferObjects && buffers.genBuffers != nullptr && indexBuffer != 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    }
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, fromBuffers ? nullptr : texCoords.get());
    }
    for (int d = 0; d < drawCount; ++d) {
        int m = drawList[d];
        DrawMesh(meshes[m], d, &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3],
                 fromBuffers && meshes[m].vertexBuffer != 0);
    }
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
        buffers.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    drewFromBuffers = fromBuffers && drawCount > 0;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    EndTerrainDrawState(texturing);
}

bool TiledLod::HeightAt(float x, float z, float* height) const {
    if (!(x >= 0.0f && z >= 0.0f && x <= shape.width - 1 && z <= shape.height - 1)) {
        return false;
    }
    int t = shape.tileSize;
    int side = t + 1;
    for (int level = 0; level < shape.levelCount; ++level) {
        float span = std::ldexp(static_cast<float>(t), level);
        TileKey key{level, std::min(static_cast<int>(x / span), shape.TilesAcross(level) - 1),
                    std::min(static_cast<int>(z / span), shape.TilesDown(level) - 1)};
        int m = FindMesh(key);
        if (m < 0 || meshes[m].across < 2 || meshes[m].down < 2) {
            continue;
        }
        const Mesh& mesh = meshes[m];
        const float* grid = &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3];
        auto vertex = [&](int i, int j) { return &grid[(j * side + i) * 3]; };
        int i = 0;
        while (i + 2 < mesh.across && vertex(i + 1, 0)[0] <= x) {
            ++i;
        }
        int j = 0;
        while (j + 2 < mesh.down && vertex(0, j + 1)[2] <= z) {
            ++j;
        }
        const float* a = vertex(i, j);
        const float* d = vertex(i + 1, j + 1);
        float fx = std::clamp((x - a[0]) / (d[0] - a[0]), 0.0f, 1.0f);
        float fz = std::clamp((z - a[2]) / (d[2] - a[2]), 0.0f, 1.0f);
        // The cell's two triangles meet along the diagonal from (i + 1, j) to (i, j + 1).
        float h00 = a[1];
        float h10 = vertex(i + 1, j)[1];
        float h01 = vertex(i, j + 1)[1];
        float h11 = d[1];
        *height = fx + fz <= 1.0f ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                                  : h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
        return true;
    }
    return false;
}

void TiledLod::ReleaseGl() {
    for (int m = 0; m < meshCount; ++m) {
        Mesh& mesh = meshes[m];
        if (mesh.texture != 0) {
            GLuint name = mesh.texture;
            glDeleteTextures(1, &name);
        }
        if (mesh.vertexBuffer != 0 && buffers.deleteBuffers != nullptr) {
            GLuint name = mesh.vertexBuffer;
            buffers.deleteBuffers(1, &name);
        }
        mesh = Mesh{};
    }
    if (indexBuffer != 0 && buffers.deleteBuffers != nullptr) {
        GLuint names[2] = {texCoordBuffer, indexBuffer};
        buffers.deleteBuffers(2, names);
    }
    texCoordBuffer = 0;
    indexBuffer = 0;
    buffers = GLBufferObjects{};
    buffersTried = false;
}
