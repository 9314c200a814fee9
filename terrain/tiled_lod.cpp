#include "terrain/tiled_lod.h"

#include "platform/gl.h"
#include "terrain/heightmap_format.h"
#include "terrain/terrain_draw_state.h"
#include "terrain/tile_store.h"
#include "view/angles.h"
#include "view/frustum.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Where the skirts end: below every height a 16-bit sample can give (0 to 255.996), so that
// a skirt closes a gap of any depth along its edge.
constexpr float kSkirtBottom = -1.0f;
// The most tiles that wait to be uploaded in a frame, the nearest kept.
constexpr int kPendingTiles = 64;

// The four sides of a tile's grid, in the order of TiledLod::Mesh::skirts.
enum Side { kFirstRow, kLastRow, kFirstColumn, kLastColumn };

float Distance(const Vector3& eye, const TiledLod::Mesh& mesh) {
    float dx = std::max({mesh.minX - eye.x, 0.0f, eye.x - mesh.maxX});
    float dy = std::max({mesh.lowest - eye.y, 0.0f, eye.y - mesh.highest});
    float dz = std::max({mesh.minZ - eye.z, 0.0f, eye.z - mesh.maxZ});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether some of the box lies inside every plane: for each plane its corner furthest inside.
bool BoxInView(const Frustum& frustum, const TiledLod::Mesh& mesh) {
    for (const float* plane : frustum.planes) {
        float x = plane[0] >= 0.0f ? mesh.maxX : mesh.minX;
        float y = plane[1] >= 0.0f ? mesh.highest : kSkirtBottom;
        float z = plane[2] >= 0.0f ? mesh.maxZ : mesh.minZ;
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < 0.0f) {
            return false;
        }
    }
    return true;
}

float SampleHeight(std::uint16_t sample) {
    return static_cast<float>(sample) / kWordSamplesPerUnit;
}

// The largest distance of a tile's samples from what the level above keeps of them: each
// sample between two kept ones (along a row, a column or a diagonal) against their mean. For
// rough ground whose detail halves with each level, that is also about the tile's distance
// from the finest level.
float LevelError(const TileData& tile, int tileSize, int across, int down) {
    auto at = [&](int i, int j) { return SampleHeight(tile.heights[j * tileSize + i]); };
    float error = 0.0f;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            bool oddI = i % 2 == 1 && i + 1 < across;
            bool oddJ = j % 2 == 1 && j + 1 < down;
            float kept;
            if (oddI && oddJ) {
                kept = (at(i - 1, j - 1) + at(i + 1, j - 1) + at(i - 1, j + 1) + at(i + 1, j + 1)) /
                       4.0f;
            } else if (oddI && j % 2 == 0) {
                kept = (at(i - 1, j) + at(i + 1, j)) / 2.0f;
            } else if (oddJ && i % 2 == 0) {
                kept = (at(i, j - 1) + at(i, j + 1)) / 2.0f;
            } else {
                continue;
            }
            error = std::max(error, std::fabs(at(i, j) - kept));
        }
    }
    return error;
}

} // namespace

// The frame's view, as the walk reads it.
struct TiledLod::Walk {
    Vector3 eye;
    // Pixels a world unit covers at distance 1.
    float pixelsPerUnit;
    float pixelError;
    const Frustum* frustum;
};

TiledLod::~TiledLod() = default;

bool TiledLod::Start(TileStore* tiles, PyramidShape pyramid, int meshes) {
    if (pyramid.levelCount <= 0 || pyramid.tileSize <= 1) {
        return false;
    }
    int coarsest = pyramid.levelCount - 1;
    int coarsestTiles = pyramid.TilesAcross(coarsest) * pyramid.TilesDown(coarsest);
    meshCount = std::max(meshes, coarsestTiles + 4);
    int side = pyramid.tileSize + 1;
    verticesPerMesh = side * side + 8 * side;
    std::size_t quads = static_cast<std::size_t>(pyramid.tileSize) * pyramid.tileSize;
    stackCapacity = coarsestTiles + 4 * meshCount;
    pendingCapacity = kPendingTiles;
    this->meshes.reset(new (std::nothrow) Mesh[meshCount]);
    positions.reset(
        new (std::nothrow) float[static_cast<std::size_t>(meshCount) * verticesPerMesh * 3]);
    texCoords.reset(new (std::nothrow) float[static_cast<std::size_t>(verticesPerMesh) * 2]);
    gridIndices.reset(new (std::nothrow) std::uint32_t[quads * 6]);
    skirtIndices.reset(new (std::nothrow) std::uint32_t[4 * pyramid.tileSize * 6]);
    drawList.reset(new (std::nothrow) int[meshCount]);
    stack.reset(new (std::nothrow) int[stackCapacity]);
    pending.reset(new (std::nothrow) Pending[pendingCapacity]);
    if (!this->meshes || !positions || !texCoords || !gridIndices || !skirtIndices || !drawList ||
        !stack || !pending) {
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
    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < side; ++k) {
            int i = s == kFirstColumn ? 0 : s == kLastColumn ? t : k;
            int j = s == kFirstRow ? 0 : s == kLastRow ? t : k;
            int base = side * side + s * 2 * side;
            texCoordOf(base + k, i, j);
            texCoordOf(base + side + k, i, j);
        }
    }
    // Two triangles a cell, wound as the patch triangles are.
    std::uint32_t* cell = gridIndices.get();
    for (int j = 0; j < t; ++j) {
        for (int i = 0; i < t; ++i, cell += 6) {
            auto v = static_cast<std::uint32_t>(j * side + i);
            std::uint32_t next = v + static_cast<std::uint32_t>(side);
            std::uint32_t corners[6] = {v, next, v + 1, v + 1, next, next + 1};
            std::copy(corners, corners + 6, cell);
        }
    }
    std::uint32_t* strip = skirtIndices.get();
    for (int s = 0; s < 4; ++s) {
        auto base = static_cast<std::uint32_t>(side * side + s * 2 * side);
        for (int k = 0; k < t; ++k, strip += 6) {
            std::uint32_t top = base + static_cast<std::uint32_t>(k);
            std::uint32_t low = top + static_cast<std::uint32_t>(side);
            std::uint32_t corners[6] = {top, low, top + 1, top + 1, low, low + 1};
            std::copy(corners, corners + 6, strip);
        }
    }
    store = tiles;
    shape = pyramid;
    return true;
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
    int last = shape.LevelWidth(level) - 1;
    if (column >= last) {
        return static_cast<float>(shape.width - 1);
    }
    float spacing = std::ldexp(1.0f, level);
    float x = column * spacing;
    if (column % shape.tileSize != 0) {
        x += (spacing - 1.0f) / 2.0f;
    }
    return std::min(x, static_cast<float>(shape.width - 1));
}

float TiledLod::PlacedZ(int level, int row) const {
    int last = shape.LevelHeight(level) - 1;
    if (row >= last) {
        return static_cast<float>(shape.height - 1);
    }
    float spacing = std::ldexp(1.0f, level);
    float z = row * spacing;
    if (row % shape.tileSize != 0) {
        z += (spacing - 1.0f) / 2.0f;
    }
    return std::min(z, static_cast<float>(shape.height - 1));
}

// Sample (column, row) of `level` beyond the tile being uploaded: from its own tile, resident
// in the store or uploaded, else from `parent`'s grid (which covers it: a tile's grid reaches
// its neighbours' first samples), else NaN.
float TiledLod::LevelSampleHeight(int level, int column, int row, int parent) const {
    int t = shape.tileSize;
    TileKey key{level, column / t, row / t};
    if (const TileData* tile = FindTile(store, key)) {
        return SampleHeight(tile->heights[(row % t) * t + column % t]);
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
    mesh.lowest = std::numeric_limits<float>::max();
    mesh.highest = std::numeric_limits<float>::lowest();
    for (int j = 0; j < mesh.down; ++j) {
        for (int i = 0; i < mesh.across; ++i) {
            int column = key.column * t + i;
            int row = key.row * t + j;
            float height = std::numeric_limits<float>::quiet_NaN();
            if (i < ownAcross && j < ownDown) {
                height = SampleHeight(tile.heights[j * t + i]);
            } else {
                height = LevelSampleHeight(key.level, column, row, parent);
            }
            if (std::isnan(height)) {
                int a = std::min(i, ownAcross - 1);
                int b = std::min(j, ownDown - 1);
                height = SampleHeight(tile.heights[b * t + a]);
            }
            float* vertex = &grid[(j * side + i) * 3];
            vertex[0] = PlacedX(key.level, column);
            vertex[1] = height;
            vertex[2] = PlacedZ(key.level, row);
            mesh.lowest = std::min(mesh.lowest, height);
            mesh.highest = std::max(mesh.highest, height);
        }
    }
    for (int s = 0; s < 4; ++s) {
        int length = s == kFirstRow || s == kLastRow ? mesh.across : mesh.down;
        float* skirt = &grid[(side * side + s * 2 * side) * 3];
        for (int k = 0; k < length && mesh.skirts[s]; ++k) {
            int i = s == kFirstColumn ? 0 : s == kLastColumn ? mesh.across - 1 : k;
            int j = s == kFirstRow ? 0 : s == kLastRow ? mesh.down - 1 : k;
            const float* edge = &grid[(j * side + i) * 3];
            std::copy(edge, edge + 3, &skirt[k * 3]);
            std::copy(edge, edge + 3, &skirt[(side + k) * 3]);
            skirt[(side + k) * 3 + 1] = kSkirtBottom;
        }
    }
    mesh.minX = grid[0];
    mesh.minZ = grid[2];
    mesh.maxX = grid[((mesh.down - 1) * side + mesh.across - 1) * 3];
    mesh.maxZ = grid[((mesh.down - 1) * side + mesh.across - 1) * 3 + 2];
    mesh.error = key.level == 0 ? 0.0f : LevelError(tile, t, ownAcross, ownDown);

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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, t, t, 0, GL_RGB, GL_UNSIGNED_BYTE, tile.rgb.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    if (!buffersTried) {
        buffersTried = true;
        buffers.Load();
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
    return true;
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

void TiledLod::Visit(int m, const Walk& walk) {
    Mesh& mesh = meshes[m];
    if (!BoxInView(*walk.frustum, mesh)) {
        return;
    }
    mesh.lastFrame = frame;
    if (mesh.key.level > 0) {
        float distance = std::max(Distance(walk.eye, mesh), 1e-3f);
        float projected = mesh.error * walk.pixelsPerUnit / distance;
        if (projected > walk.pixelError) {
            bool allUploaded = false;
            AskForChildren(m, projected / distance, &allUploaded);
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
    }
    int cells = (mesh.across - 1) * (mesh.down - 1);
    if (cells == 0) {
        // A tile one sample wide, past its neighbour's last column: nothing to draw.
        return;
    }
    drawList[drawCount++] = m;
    int skirtCells = 0;
    for (int s = 0; s < 4; ++s) {
        skirtCells += mesh.skirts[s] ? (s < 2 ? mesh.across : mesh.down) - 1 : 0;
    }
    triangleCount += 2 * (cells + skirtCells);
}

void TiledLod::UploadPending() {
    std::sort(pending.get(), pending.get() + pendingCount,
              [](const Pending& a, const Pending& b) { return a.priority > b.priority; });
    int uploads = std::min(pendingCount, uploadsPerFrame);
    for (int p = 0; p < uploads; ++p) {
        if (const TileData* tile = FindTile(store, pending[p].key)) {
            Upload(pending[p].key, *tile, pending[p].parent);
        }
    }
}

void TiledLod::Update(const LodView& view, const Frustum& frustum) {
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
    float halfField = Radians(view.fieldOfViewY) / 2.0f;
    Walk walk{view.eye, view.viewportHeight / (2.0f * std::tan(halfField)), view.pixelError,
              &frustum};
    while (stackCount > 0) {
        Visit(stack[--stackCount], walk);
    }
    UploadPending();
    EndTileFrame(store);
}

void TiledLod::DrawMesh(const Mesh& mesh, const float* base, bool fromBuffers) {
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    } else {
        glVertexPointer(3, GL_FLOAT, 0, base);
    }
    if (mesh.textured) {
        glBindTexture(GL_TEXTURE_2D, mesh.texture);
    }
    int t = shape.tileSize;
    int cellsAcross = mesh.across - 1;
    int cellsDown = mesh.down - 1;
    if (cellsAcross == t) {
        glDrawElements(GL_TRIANGLES, cellsDown * t * 6, GL_UNSIGNED_INT, gridIndices.get());
    } else if (cellsAcross > 0) {
        for (int j = 0; j < cellsDown; ++j) {
            glDrawElements(GL_TRIANGLES, cellsAcross * 6, GL_UNSIGNED_INT, &gridIndices[j * t * 6]);
        }
    }
    for (int s = 0; s < 4; ++s) {
        int cells = (s == kFirstRow || s == kLastRow ? mesh.across : mesh.down) - 1;
        if (mesh.skirts[s] && cells > 0) {
            glDrawElements(GL_TRIANGLES, cells * 6, GL_UNSIGNED_INT, &skirtIndices[s * t * 6]);
        }
    }
}

void TiledLod::Draw(bool texturing) {
    bool textured = false;
    for (int d = 0; d < drawCount; ++d) {
        textured = textured || meshes[drawList[d]].textured;
    }
    BeginTerrainDrawStateUnbound(textured);
    bool fromBuffers = allowBufferObjects && buffers.genBuffers != nullptr;
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.get());
    }
    for (int d = 0; d < drawCount; ++d) {
        int m = drawList[d];
        DrawMesh(meshes[m], &positions[static_cast<std::size_t>(m) * verticesPerMesh * 3],
                 fromBuffers && meshes[m].vertexBuffer != 0);
    }
    if (fromBuffers) {
        buffers.bindBuffer(GL_ARRAY_BUFFER, 0);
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
    buffers = GLBufferObjects{};
    buffersTried = false;
}
