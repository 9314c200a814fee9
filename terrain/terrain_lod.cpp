#include "terrain/terrain_lod.h"

#include "platform/gl.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"
#include "view/frustum.h"

#include <algorithm>
#include <cmath>
#include <new>

static_assert(sizeof(Vector3) == 3 * sizeof(float), "the mesh is handed to GL as packed floats");
static_assert(sizeof(TexCoord) == 2 * sizeof(float), "the table is handed to GL as packed floats");

namespace {

// Everything drawn lies at least this far from the eye: the projection's near distance.
constexpr float kNearDistance = 1.0f;
// Skirts reach this much further down than the two levels' errors need, so that rounding
// leaves no seam.
constexpr float kSkirtMargin = 0.5f;
constexpr double kPi = 3.14159265358979323846;

// Positions inside a block are counted in half patches ("lattice units") from its first
// patch's vertex 0: a block of c x r patches spans 2c x 2r units, and every whole-numbered
// point is one of its patches' vertices.
int Spacing(int level) {
    return 1 << level;
}

int CellsAlong(int length, int spacing) {
    return (length + spacing - 1) / spacing;
}

// The n-th grid line of a level along a side of `length` units; the last cell may be narrower.
int LineAt(int n, int length, int spacing) {
    return std::min(n * spacing, length);
}

// The mesh vertex at lattice point (a, b) of the block, taken from the block's own patches.
std::uint32_t BlockVertex(const Terrain& terrain, const LodBlock& block, int a, int b) {
    int j = std::min(a / 2, block.columns - 1);
    int i = std::min(b / 2, block.rows - 1);
    int c = a - 2 * j;
    int r = b - 2 * i;
    int patch = (block.firstRow + i) * terrain.patchesAcross + block.firstColumn + j;
    return static_cast<std::uint32_t>(9 * patch + 3 * r + c);
}

// A cell of a level: lattice corners (a0, b0) and (a1, b1).
struct Cell {
    int a0, b0, a1, b1;
};

// Calls visit(cell) for every cell of the level over the block, row by row.
template <typename Visit> void ForEachCell(const LodBlock& block, int level, Visit visit) {
    int spacing = Spacing(level);
    int width = 2 * block.columns;
    int height = 2 * block.rows;
    for (int m = 0; m < CellsAlong(height, spacing); ++m) {
        for (int n = 0; n < CellsAlong(width, spacing); ++n) {
            visit(Cell{n * spacing, m * spacing, LineAt(n + 1, width, spacing),
                       LineAt(m + 1, height, spacing)});
        }
    }
}

// A cell's two triangles share the diagonal from (a0, b0) to (a1, b1), which runs along the
// patches' own diagonals, and wind as the patch triangles do.
void CellTriangles(const Terrain& terrain, const LodBlock& block, const Cell& cell,
                   std::uint32_t* out) {
    std::uint32_t v00 = BlockVertex(terrain, block, cell.a0, cell.b0);
    std::uint32_t v10 = BlockVertex(terrain, block, cell.a1, cell.b0);
    std::uint32_t v01 = BlockVertex(terrain, block, cell.a0, cell.b1);
    std::uint32_t v11 = BlockVertex(terrain, block, cell.a1, cell.b1);
    const std::uint32_t triangles[6] = {v00, v01, v11, v00, v11, v10};
    std::copy(triangles, triangles + 6, out);
}

// The plane y = y0 + gx (x - x0) + gz (z - z0) through three vertices; flat at the first
// vertex's height for a triangle with no area seen from above.
struct Plane {
    float x0, y0, z0, gx, gz;

    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
        : x0(p0.x), y0(p0.y), z0(p0.z), gx(0.0f), gz(0.0f) {
        float det = (p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z);
        if (std::fabs(det) < 1e-6f) {
            return;
        }
        gx = ((p1.y - p0.y) * (p2.z - p0.z) - (p2.y - p0.y) * (p1.z - p0.z)) / det;
        gz = ((p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x)) / det;
    }
    float HeightAt(float x, float z) const { return y0 + gx * (x - x0) + gz * (z - z0); }
};

// The largest vertical distance between the cell's two triangles and the mesh samples they
// cover.
float CellError(const Terrain& terrain, const LodBlock& block, const Cell& cell) {
    std::uint32_t corners[6];
    CellTriangles(terrain, block, cell, corners);
    const Vector3* mesh = terrain.vertices.data();
    // The first triangle lies on the (a0, b1) side of the diagonal.
    Plane first(mesh[corners[0]], mesh[corners[1]], mesh[corners[2]]);
    Plane second(mesh[corners[3]], mesh[corners[4]], mesh[corners[5]]);
    long width = cell.a1 - cell.a0;
    long height = cell.b1 - cell.b0;
    float error = 0.0f;
    for (int b = cell.b0; b <= cell.b1; ++b) {
        for (int a = cell.a0; a <= cell.a1; ++a) {
            const Vector3& p = mesh[BlockVertex(terrain, block, a, b)];
            bool onFirst = (b - cell.b0) * width >= (a - cell.a0) * height;
            float surface = onFirst ? first.HeightAt(p.x, p.z) : second.HeightAt(p.x, p.z);
            error = std::max(error, std::fabs(p.y - surface));
        }
    }
    return error;
}

float LevelError(const Terrain& terrain, const LodBlock& block, int level) {
    float error = 0.0f;
    ForEachCell(block, level, [&](const Cell& cell) {
        error = std::max(error, CellError(terrain, block, cell));
    });
    return error;
}

// The block's box holds every vertex of its patches.
void MeasureBox(const Terrain& terrain, LodBlock* block) {
    const Vector3* mesh = terrain.vertices.data();
    block->boxMin = block->boxMax = mesh[BlockVertex(terrain, *block, 0, 0)];
    for (int i = 0; i < block->rows; ++i) {
        for (int j = 0; j < block->columns; ++j) {
            int first =
                9 * ((block->firstRow + i) * terrain.patchesAcross + block->firstColumn + j);
            for (int q = 0; q < 9; ++q) {
                const Vector3& v = mesh[first + q];
                block->boxMin.Set(std::min(block->boxMin.x, v.x), std::min(block->boxMin.y, v.y),
                                  std::min(block->boxMin.z, v.z));
                block->boxMax.Set(std::max(block->boxMax.x, v.x), std::max(block->boxMax.y, v.y),
                                  std::max(block->boxMax.z, v.z));
            }
        }
    }
}

LodBlock MakeBlock(const Terrain& terrain, int blockRow, int blockColumn) {
    LodBlock block{};
    block.firstRow = blockRow * kLodBlockPatches;
    block.firstColumn = blockColumn * kLodBlockPatches;
    block.rows = std::min(kLodBlockPatches, terrain.patchesDown - block.firstRow);
    block.columns = std::min(kLodBlockPatches, terrain.patchesAcross - block.firstColumn);
    MeasureBox(terrain, &block);
    block.errors[0] = 0.0f;
    for (int level = 1; level < kLodLevels; ++level) {
        block.errors[level] = LevelError(terrain, block, level);
    }
    return block;
}

float DistanceToBox(const Vector3& eye, const Vector3& low, const Vector3& high) {
    float dx = std::max({low.x - eye.x, 0.0f, eye.x - high.x});
    float dy = std::max({low.y - eye.y, 0.0f, eye.y - high.y});
    float dz = std::max({low.z - eye.z, 0.0f, eye.z - high.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Pixels on the screen per world unit of a short segment at distance 1 from the eye, at
// most, anywhere in the view. A segment of length e at distance d subtends at most e / d
// radians; at an angle t off the view axis a radian covers f / cos^2 t pixels, the most in
// the view's corners.
float PixelsPerUnitAtDistanceOne(const LodView& view) {
    float height = static_cast<float>(std::max(view.viewportHeight, 1));
    float aspect = static_cast<float>(std::max(view.viewportWidth, 1)) / height;
    float tanHalf = static_cast<float>(std::tan(view.fieldOfViewY * kPi / 360.0));
    float focal = 0.5f * height / tanHalf;
    float tanCorner = tanHalf * std::sqrt(1.0f + aspect * aspect);
    return focal * (1.0f + tanCorner * tanCorner);
}

// The coarsest level whose error, seen from the block's nearest point, stays within the
// pixel error; an error bound of 0 (or less) keeps every mesh triangle.
int ChooseLevel(const LodBlock& block, const LodView& view, float pixelsPerUnit) {
    if (!(view.pixelError > 0.0f)) {
        return 0;
    }
    float distance = std::max(DistanceToBox(view.eye, block.boxMin, block.boxMax), kNearDistance);
    float allowed = view.pixelError * distance / pixelsPerUnit;
    for (int level = kLodLevels - 1; level > 0; --level) {
        if (block.errors[level] <= allowed) {
            return level;
        }
    }
    return 0;
}

bool IsInFrustum(const LodBlock& block, const Frustum& frustum) {
    Vector3 centre((block.boxMin.x + block.boxMax.x) * 0.5f,
                   (block.boxMin.y + block.boxMax.y) * 0.5f,
                   (block.boxMin.z + block.boxMax.z) * 0.5f);
    float half = 0.5f * std::max({block.boxMax.x - block.boxMin.x, block.boxMax.y - block.boxMin.y,
                                  block.boxMax.z - block.boxMin.z});
    return frustum.ContainsCube(centre.x, centre.y, centre.z, half);
}

// Writes the block's triangles at its level from `out` on; returns the index count.
int FillBlock(const Terrain& terrain, const LodBlock& block, std::uint32_t* out) {
    std::uint32_t* start = out;
    if (block.level == 0) {
        for (int i = 0; i < block.rows; ++i) {
            int first = 9 * ((block.firstRow + i) * terrain.patchesAcross + block.firstColumn);
            for (int j = 0; j < block.columns; ++j, first += 9) {
                for (int q : kPatchTriangleVertices) {
                    *out++ = static_cast<std::uint32_t>(first + q);
                }
            }
        }
        return static_cast<int>(out - start);
    }
    ForEachCell(block, block.level, [&](const Cell& cell) {
        CellTriangles(terrain, block, cell, out);
        out += 6;
    });
    return static_cast<int>(out - start);
}

// The four sides of a block, each as the lattice point where it starts, the direction it
// runs in and its length; and the block beside it.
struct Side {
    int a, b;   // start
    int da, db; // direction
    int length;
    int neighbourRow, neighbourColumn;
};

void SidesOf(const TerrainLod& lod, int row, int column, Side sides[4]) {
    const LodBlock& block = lod.blocks[row * lod.blocksAcross + column];
    int width = 2 * block.columns;
    int height = 2 * block.rows;
    sides[0] = Side{0, 0, 1, 0, width, row - 1, column};
    sides[1] = Side{0, height, 1, 0, width, row + 1, column};
    sides[2] = Side{0, 0, 0, 1, height, row, column - 1};
    sides[3] = Side{width, 0, 0, 1, height, row, column + 1};
}

// The block beside a side that needs a skirt there: visible itself, and a neighbour inside the
// map at a different level. Null when no skirt is needed.
const LodBlock* SkirtNeighbour(const TerrainLod& lod, const LodBlock& block, const Side& side) {
    if (!block.visible || side.neighbourRow < 0 || side.neighbourColumn < 0 ||
        side.neighbourRow >= lod.blocksDown || side.neighbourColumn >= lod.blocksAcross) {
        return nullptr;
    }
    const LodBlock& other = lod.blocks[side.neighbourRow * lod.blocksAcross + side.neighbourColumn];
    return other.level == block.level ? nullptr : &other;
}

// Calls visit(block, side, neighbour) for every side that needs a skirt this frame.
template <typename Visit> void ForEachSkirt(const TerrainLod& lod, Visit visit) {
    for (int row = 0; row < lod.blocksDown; ++row) {
        for (int column = 0; column < lod.blocksAcross; ++column) {
            const LodBlock& block = lod.blocks[row * lod.blocksAcross + column];
            Side sides[4];
            SidesOf(lod, row, column, sides);
            for (const Side& side : sides) {
                const LodBlock* other = SkirtNeighbour(lod, block, side);
                if (other != nullptr) {
                    visit(block, side, *other);
                }
            }
        }
    }
}

void SendVertex(const Terrain& terrain, std::uint32_t index, float drop, bool withTexCoords) {
    if (withTexCoords) {
        const TexCoord& t = terrain.texCoords[index];
        glTexCoord2f(t.u, t.v);
    }
    const Vector3& v = terrain.vertices[index];
    glVertex3f(v.x, v.y - drop, v.z);
}

// A vertical strip from the side's edge at the block's level down by `drop`.
void DrawSkirt(const Terrain& terrain, const LodBlock& block, const Side& side, float drop,
               bool withTexCoords) {
    int spacing = Spacing(block.level);
    int segments = CellsAlong(side.length, spacing);
    for (int n = 0; n < segments; ++n) {
        int from = LineAt(n, side.length, spacing);
        int to = LineAt(n + 1, side.length, spacing);
        std::uint32_t p =
            BlockVertex(terrain, block, side.a + side.da * from, side.b + side.db * from);
        std::uint32_t q = BlockVertex(terrain, block, side.a + side.da * to, side.b + side.db * to);
        SendVertex(terrain, p, 0.0f, withTexCoords);
        SendVertex(terrain, q, 0.0f, withTexCoords);
        SendVertex(terrain, q, drop, withTexCoords);
        SendVertex(terrain, p, 0.0f, withTexCoords);
        SendVertex(terrain, q, drop, withTexCoords);
        SendVertex(terrain, p, drop, withTexCoords);
    }
}

} // namespace

bool TerrainLod::Build(const Terrain& source) {
    *this = TerrainLod{};
    if (source.vertices.empty() || source.patchesAcross <= 0 || source.patchesDown <= 0) {
        return false;
    }
    int across = (source.patchesAcross + kLodBlockPatches - 1) / kLodBlockPatches;
    int down = (source.patchesDown + kLodBlockPatches - 1) / kLodBlockPatches;
    try {
        indices.resize(source.vertices.size() / 9 * 24);
        blocks.reserve(static_cast<std::size_t>(across) * down);
    } catch (const std::bad_alloc&) {
        *this = TerrainLod{};
        return false;
    }
    for (int row = 0; row < down; ++row) {
        for (int column = 0; column < across; ++column) {
            blocks.push_back(MakeBlock(source, row, column));
        }
    }
    blocksAcross = across;
    blocksDown = down;
    terrain = &source;
    return true;
}

void TerrainLod::Update(const LodView& view, const Frustum& frustum) {
    indexCount = 0;
    skirtTriangles = 0;
    if (terrain == nullptr) {
        return;
    }
    float pixelsPerUnit = PixelsPerUnitAtDistanceOne(view);
    for (LodBlock& block : blocks) {
        block.level = ChooseLevel(block, view, pixelsPerUnit);
        block.visible = IsInFrustum(block, frustum);
        if (block.visible) {
            indexCount += FillBlock(*terrain, block, indices.data() + indexCount);
        }
    }
    ForEachSkirt(*this, [this](const LodBlock& block, const Side& side, const LodBlock&) {
        skirtTriangles += 2 * CellsAlong(side.length, Spacing(block.level));
    });
}

void TerrainLod::Draw(bool texturing) const {
    glPushAttrib(GL_CURRENT_BIT);
    bool textured = terrain != nullptr && terrain->textured;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(terrain->textureName));
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.0f, 1.0f, 0.0f);
    }
    if (indexCount > 0 || skirtTriangles > 0) {
        bool withTexCoords = textured && terrain->hasTexCoordTable &&
                             terrain->texCoords.size() == terrain->vertices.size();
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vector3), terrain->vertices.data());
        if (withTexCoords) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(TexCoord), terrain->texCoords.data());
        }
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices.data());
        glPopClientAttrib();
        if (skirtTriangles > 0) {
            glBegin(GL_TRIANGLES);
            ForEachSkirt(*this, [this, withTexCoords](const LodBlock& block, const Side& side,
                                                      const LodBlock& other) {
                // The two edges part by at most the sum of their levels' errors.
                float drop = block.errors[block.level] + other.errors[other.level] + kSkirtMargin;
                DrawSkirt(*terrain, block, side, drop, withTexCoords);
            });
            glEnd();
        }
    }
    glPopAttrib();
    if (!texturing) {
        glDisable(GL_TEXTURE_2D);
    }
}
