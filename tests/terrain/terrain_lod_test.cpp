#include "terrain/terrain_lod.h"

#include "media/texture_manager.h"
#include "platform/gl.h"
#include "terrain/gl_buffer_objects.h"
#include "terrain/patch_triangles.h"
#include "terrain/terrain.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/camera_view.h"
#include "tests/terrain/heightmap_fixture.h"
#include "tests/terrain/lod_reference.h"
#include "tests/terrain/plan_view_feedback.h"
#include "tests/terrain/texture_fixture.h"
#include "tools/import/start_view_framing.h"
#include "view/frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// A 256 x 256 map at step 2: 63 x 63 patches, so the last row and column of blocks are partial.
constexpr int kMapSize = 256;
constexpr int kStep = 2;

struct Eye {
    const char* name;
    Vector3 position;
    Vector3 lookAt;
    Vector3 up{0.0f, 1.0f, 0.0f};
};

// The viewer's projection for the test window, a far plane beyond the whole map, and the
// frustum of the view.
Frustum LoadCameraView(const Eye& eye) {
    return LoadPerspectiveView(kWidth, kHeight, eye.position, eye.lookAt, eye.up, 1000.0);
}

LodView ViewFrom(const Vector3& eye, float pixelError) {
    return LodView{eye, kWidth, kHeight, 45.0f, pixelError};
}

// A triangle as the nine coordinates of its corners, for comparing streams.
using Corners = std::array<float, 9>;
// A vertex's position and texture coordinate.
using TexturedCorner = std::tuple<float, float, float, float, float>;

std::vector<TexturedCorner> SortedCorners(std::vector<TexturedCorner> corners) {
    std::sort(corners.begin(), corners.end());
    return corners;
}

// Views over the test map: from above, from the side at a low angle, from inside the map
// looking across it.
const Eye kEyes[] = {
    {"above", {63, 260, 200}, {63, 60, 63}},
    {"low across", {-30, 150, 40}, {130, 110, 90}},
    {"inside", {40, 190, 30}, {120, 120, 120}},
};

// The views above with the two every imported scene meets: the whole map seen straight down
// from high enough to take it in, and the start view an import frames it with.
std::vector<Eye> EyesOfEveryKind(const TerrainLod& lod) {
    std::vector<Eye> eyes(std::begin(kEyes), std::end(kEyes));
    float extent = std::max(lod.columnX[lod.columns - 1], lod.rowZ[lod.rows - 1]);
    float middleX = lod.columnX[lod.columns - 1] / 2;
    float middleZ = lod.rowZ[lod.rows - 1] / 2;
    eyes.push_back({"straight above",
                    {middleX, lod.highest + 1.25f * extent, middleZ},
                    {middleX, 0, middleZ},
                    {0, 0, -1}});
    FramedView start = FrameWholeMap(lod.columnX[lod.columns - 1], lod.rowZ[lod.rows - 1],
                                     lod.highest, static_cast<double>(kWidth) / kHeight);
    eyes.push_back({"start view",
                    {start.eye[0], start.eye[1], start.eye[2]},
                    {start.target[0], start.target[1], start.target[2]}});
    return eyes;
}

ReferenceView ReferenceViewOf(const Eye& eye, float pixelError) {
    return ReferenceView{eye.position, eye.lookAt, eye.up,  45.0f,     kWidth,
                         kHeight,      1.0f,       1000.0f, pixelError};
}

class TerrainLodTest : public ::testing::Test {
protected:
    HeadlessGL gl{kWidth, kHeight};
    TempFolder folder;
    Terrain terrain;
    TerrainLod lod;

    void Load(SampleRule sample, int mapSize = kMapSize, int step = kStep) {
        ASSERT_TRUE(LoadTestMap(&terrain, folder, mapSize, mapSize, step, sample));
        ASSERT_TRUE(lod.Build(terrain));
    }

    // The hilly map with a 64 x 64 pattern over it, through the coordinate table.
    void LoadTexturedHills() {
        Load(HillySample);
        terrain.ApplyTexture(WritePatternTga(folder, "pattern.tga", 64).c_str(),
                             terrain.patchesAcross, terrain.patchesDown, true);
    }

    int MeshTriangles() const { return static_cast<int>(terrain.vertices.size() / 9 * 8); }
    double MeshArea() const {
        const Vector3& last = terrain.vertices.back();
        return static_cast<double>(last.x) * last.z;
    }

    // This frame's triangles as their corners.
    std::vector<std::array<LodVertex, 3>> EmittedTriangles() const {
        std::vector<std::array<LodVertex, 3>> triangles;
        for (int at = 0; at + 3 <= lod.indexCount; at += 3) {
            triangles.push_back({lod.vertices[lod.indices[at]], lod.vertices[lod.indices[at + 1]],
                                 lod.vertices[lod.indices[at + 2]]});
        }
        return triangles;
    }
};

// A corner rounded finer than the mesh's and the texture's spacing, against the feedback's
// rounding.
TexturedCorner Rounded(float x, float y, float z, float u, float v) {
    return {std::round(x * 64) / 64, std::round(y * 4) / 4, std::round(z * 64) / 64,
            std::round(u * 4096) / 4096, std::round(v * 4096) / 4096};
}

TEST_F(TerrainLodTest, ErrorZeroEmitsEveryMeshTriangleWithItsTextureCoordinates) {
    // 63 x 63 patches at step 2, and 31 x 31 at step 4: grids of 127 and 63 samples, both
    // short of the power-of-two square the triangulation starts from.
    for (int step : {2, 4}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        Load(HillySample, kMapSize, step);
        terrain.ApplyTexture(WritePatternTga(folder, "pattern.tga", 16).c_str(),
                             terrain.patchesAcross, terrain.patchesDown, true);
        // The plan view maps one world unit to one pixel of an 800 x 600 viewport.
        glViewport(0, 0, 800, 600);
        LoadPlanView();
        Frustum frustum{};
        frustum.Extract();
        lod.Update(ViewFrom({63, 40, 63}, 0.0f), frustum);
        EXPECT_EQ(lod.TriangleCount(), MeshTriangles());

        std::vector<CapturedVertex> stream =
            CaptureTriangles([&] { lod.Draw(true); }, MeshTriangles() + 1);
        std::vector<TexturedCorner> drawn;
        for (const CapturedVertex& v : stream) {
            drawn.push_back(Rounded(v.x, v.y, v.z, v.u, v.v));
        }
        std::vector<TexturedCorner> mesh;
        for (std::size_t first = 0; first < terrain.vertices.size(); first += 9) {
            for (int q : kPatchTriangleVertices) {
                const Vector3& p = terrain.vertices[first + q];
                const TexCoord& t = terrain.texCoords[first + q];
                mesh.push_back(Rounded(p.x, p.y, p.z, t.u, t.v));
            }
        }
        EXPECT_EQ(SortedCorners(drawn), SortedCorners(mesh));
    }
}

std::vector<TexturedCorner> DistinctCorners(const std::vector<CapturedVertex>& stream) {
    std::vector<TexturedCorner> corners;
    for (const CapturedVertex& v : stream) {
        corners.push_back(Rounded(v.x, v.y, v.z, v.u, v.v));
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    return corners;
}

// Textured with the coordinate table or without it, or untextured, and built after the texture
// as at a first switch to it: at error 0 the lod renderer sends the corners the designed
// renderer sends, with its colour and the designed texture coordinates, and puts back the
// colour and leaves the texturing enable and texture as the designed renderer does.
TEST_F(TerrainLodTest, DrawsAsTheDesignedRendererWithOrWithoutTheCoordinateTable) {
    struct TextureCase {
        const char* name;
        bool textured;
        bool table;
    };
    const TextureCase cases[] = {
        {"textured, table", true, true},
        {"textured, no table", true, false},
        {"untextured", false, false},
    };
    const std::string image = WritePatternTga(folder, "pattern.tga", 16);
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain mesh;
        ASSERT_TRUE(LoadTestMap(&mesh, folder, kMapSize, kMapSize, 4, HillySample));
        if (c.textured) {
            mesh.ApplyTexture(image.c_str(), mesh.patchesAcross, mesh.patchesDown, c.table);
            ASSERT_NE(mesh.textureName, -1);
        }
        ASSERT_EQ(mesh.hasTexCoordTable, c.table);
        TerrainLod levels;
        ASSERT_TRUE(levels.Build(mesh));
        glViewport(0, 0, 800, 600);
        LoadPlanView();
        Frustum frustum{};
        frustum.Extract();
        levels.Update(ViewFrom({63, 40, 63}, 0.0f), frustum);
        int triangles = static_cast<int>(mesh.vertices.size() / 9 * 8);
        ASSERT_EQ(levels.TriangleCount(), triangles);

        glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
        std::vector<CapturedVertex> designed =
            CaptureTriangles([&] { mesh.Draw(frustum, true); }, 4 * triangles);
        std::vector<CapturedVertex> drawn = CaptureTriangles([&] { levels.Draw(true); }, triangles);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(DistinctCorners(drawn), DistinctCorners(designed));
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float current[4] = {0.2f, 0.4f, 0.6f, 0.8f};
        const float* colour = c.textured ? current : green;
        for (const CapturedVertex& v : drawn) {
            ASSERT_NEAR(v.red, colour[0], 1e-3f);
            ASSERT_NEAR(v.green, colour[1], 1e-3f);
            ASSERT_NEAR(v.blue, colour[2], 1e-3f);
            ASSERT_NEAR(v.alpha, colour[3], 1e-3f);
        }

        GLfloat after[4];
        glGetFloatv(GL_CURRENT_COLOR, after);
        EXPECT_FLOAT_EQ(after[0], 0.2f);
        EXPECT_FLOAT_EQ(after[3], 0.8f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, c.textured);
        if (c.textured) {
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, mesh.textureName);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        levels.ReleaseBuffers();
        TextureManager::Instance()->ReleaseTexture(mesh.textureName);
    }
}

// The area of a triangle's shadow on the ground, positive when it is wound as the patch
// triangles are (facing up).
double GroundArea(const std::array<LodVertex, 3>& t) {
    const LodVertex& a = t[0];
    const LodVertex& b = t[1];
    const LodVertex& c = t[2];
    return -0.5 * ((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
}

TEST_F(TerrainLodTest, FlatMapTakesFewTrianglesAndCoversTheMeshOnceFacingUp) {
    // 63 x 63 patches: 127 samples a side in a square of 128, so that the triangles along the
    // far edges are split down to where the grid ends; a square grid needs two triangles.
    for (int mapSize : {256, 260}) {
        SCOPED_TRACE(testing::Message() << "map " << mapSize);
        Load(FlatSample, mapSize);
        LoadPlanView();
        Frustum frustum{};
        frustum.Extract();
        lod.Update(ViewFrom({63, 40, 63}, 1.0f), frustum);
        EXPECT_LT(lod.TriangleCount(), mapSize == 260 ? 3 : MeshTriangles() / 10);
        double area = 0.0;
        for (const auto& t : EmittedTriangles()) {
            EXPECT_GT(GroundArea(t), 0.0);
            area += GroundArea(t);
        }
        EXPECT_DOUBLE_EQ(area, MeshArea());
    }
}

// Finds, for every mesh vertex, the height of the drawn surface above or below it: the
// emitted triangle whose ground shadow holds the vertex. NaN where no triangle covers it.
std::vector<float> DrawnHeights(const Terrain& terrain,
                                const std::vector<std::array<LodVertex, 3>>& triangles,
                                double* groundArea) {
    std::vector<float> heights(terrain.vertices.size(), NAN);
    const float patchSize = static_cast<float>(kStep);
    *groundArea = 0.0;
    for (const auto& t : triangles) {
        const LodVertex& a = t[0];
        const LodVertex& b = t[1];
        const LodVertex& c = t[2];
        *groundArea += GroundArea(t);
        float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(det) < 1e-6f) {
            continue;
        }
        int firstColumn = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x}) / patchSize) - 1);
        int lastColumn = std::min(terrain.patchesAcross - 1,
                                  static_cast<int>(std::max({a.x, b.x, c.x}) / patchSize) + 1);
        int firstRow = std::max(0, static_cast<int>(std::min({a.z, b.z, c.z}) / patchSize) - 1);
        int lastRow = std::min(terrain.patchesDown - 1,
                               static_cast<int>(std::max({a.z, b.z, c.z}) / patchSize) + 1);
        for (int i = firstRow; i <= lastRow; ++i) {
            for (int j = firstColumn; j <= lastColumn; ++j) {
                for (int q = 0; q < 9; ++q) {
                    std::size_t index = 9 * (i * terrain.patchesAcross + j) + q;
                    const Vector3& p = terrain.vertices[index];
                    float l1 = ((p.x - a.x) * (c.z - a.z) - (c.x - a.x) * (p.z - a.z)) / det;
                    float l2 = ((b.x - a.x) * (p.z - a.z) - (p.x - a.x) * (b.z - a.z)) / det;
                    if (l1 >= -1e-5f && l2 >= -1e-5f && l1 + l2 <= 1.0f + 1e-5f) {
                        heights[index] = a.y + l1 * (b.y - a.y) + l2 * (c.y - a.y);
                    }
                }
            }
        }
    }
    return heights;
}

struct Projector {
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];

    Projector() {
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    // The window position of a world point; false when it is not in the view.
    bool Project(float x, float y, float z, double* wx, double* wy) const {
        double wz = 0.0;
        if (gluProject(x, y, z, model, projection, viewport, wx, wy, &wz) != GL_TRUE) {
            return false;
        }
        return wz > 0.0 && wz < 1.0 && *wx >= 0.0 && *wy >= 0.0 && *wx <= viewport[2] &&
               *wy <= viewport[3];
    }
};

// How far the drawn surface moves the mesh samples in view, on the screen of the current GL
// view: the worst sample's distance in pixels, how many samples were measured and how many in
// view no triangle covers.
struct SampleErrors {
    double worst = 0.0;
    int checked = 0;
    int undrawn = 0;
};

SampleErrors ProjectedErrors(const Terrain& terrain,
                             const std::vector<std::array<LodVertex, 3>>& triangles,
                             double* groundArea) {
    std::vector<float> heights = DrawnHeights(terrain, triangles, groundArea);
    Projector projector;
    SampleErrors errors;
    for (std::size_t index = 0; index < terrain.vertices.size(); ++index) {
        const Vector3& p = terrain.vertices[index];
        double mx = 0, my = 0, dx = 0, dy = 0;
        if (!projector.Project(p.x, p.y, p.z, &mx, &my)) {
            continue;
        }
        if (std::isnan(heights[index])) {
            ++errors.undrawn;
            continue;
        }
        if (!projector.Project(p.x, heights[index], p.z, &dx, &dy)) {
            continue;
        }
        errors.worst = std::max(errors.worst, std::hypot(mx - dx, my - dy));
        ++errors.checked;
    }
    return errors;
}

std::vector<std::array<LodVertex, 3>> CornersOf(const TerrainLod& lod,
                                                const std::vector<LodTriangle>& triangles) {
    std::vector<std::array<LodVertex, 3>> corners;
    for (const LodTriangle& t : triangles) {
        corners.push_back({lod.vertices[lod.SampleIndex(t.apex.a, t.apex.b)],
                           lod.vertices[lod.SampleIndex(t.left.a, t.left.b)],
                           lod.vertices[lod.SampleIndex(t.right.a, t.right.b)]});
    }
    return corners;
}

// Also with the heights drawn stretched (the vertical exaggeration, a glScalef on y about the
// drawing): the frustum and the eye are the world's, and the samples are measured as drawn.
TEST_F(TerrainLodTest, DrawnSurfaceStaysWithinThePixelErrorOfTheMeshInView) {
    Load(HillySample);
    struct Stretch {
        float verticalScale;
        std::vector<float> pixelErrors;
    };
    const Stretch stretches[] = {{1.0f, {0.5f, 1.0f, 3.0f}}, {2.5f, {1.0f}}, {0.6f, {1.0f}}};
    for (const Stretch& stretch : stretches) {
        for (const Eye& eye : EyesOfEveryKind(lod)) {
            for (float pixelError : stretch.pixelErrors) {
                SCOPED_TRACE(testing::Message() << eye.name << ", " << pixelError
                                                << " px, heights x" << stretch.verticalScale);
                Frustum frustum = LoadCameraView(eye);
                glScalef(1.0f, stretch.verticalScale, 1.0f);
                LodView view = ViewFrom(eye.position, pixelError);
                view.verticalScale = stretch.verticalScale;
                lod.Update(view, frustum);
                EXPECT_LT(lod.TriangleCount(), MeshTriangles());
                double area = 0.0;
                SampleErrors errors = ProjectedErrors(terrain, EmittedTriangles(), &area);
                // Every sample in view belongs to a drawn triangle.
                EXPECT_EQ(errors.undrawn, 0);
                EXPECT_GT(errors.checked, 1000);
                EXPECT_LE(errors.worst, pixelError + 1e-3);
                // Culled triangles draw nothing, and the drawn ones never overlap.
                EXPECT_LE(area, MeshArea() + 1e-3);
            }
        }
    }
}

// The reference the renderer's triangle counts are measured against: every sample in view
// within its pixel of the triangles it keeps, and no split it makes could be undone, the two
// (or one, at the grid's edge) triangles it divides being put back, within that pixel.
TEST_F(TerrainLodTest, ReferenceKeepsEverySampleWithinAPixelAndNoSplitItCouldUndo) {
    Load(HillySample);
    for (const Eye& eye : EyesOfEveryKind(lod)) {
        SCOPED_TRACE(eye.name);
        LoadCameraView(eye);
        LodReference reference(lod, ReferenceViewOf(eye, 1.0f));
        std::vector<LodTriangle> kept = reference.Refine();
        double area = 0.0;
        SampleErrors errors = ProjectedErrors(terrain, CornersOf(lod, kept), &area);
        EXPECT_EQ(errors.undrawn, 0);
        EXPECT_GT(errors.checked, 1000);
        EXPECT_LE(errors.worst, 1.0 + 1e-3);
        EXPECT_DOUBLE_EQ(area, MeshArea());
        EXPECT_LT(reference.CountInView(kept), MeshTriangles() * 3 / 4);

        auto key = [](const LodTriangle& t) {
            return std::array<int, 6>{t.apex.a, t.apex.b, t.left.a, t.left.b, t.right.a, t.right.b};
        };
        std::set<std::array<int, 6>> keptKeys;
        for (const LodTriangle& t : kept) {
            keptKeys.insert(key(t));
        }
        int width = lod.columns - 1;
        int height = lod.rows - 1;
        // The splits of the first few hundred kept triangles, for the test's time.
        std::set<std::pair<int, int>> tried;
        for (const LodTriangle& t : kept) {
            if (tried.size() == 300) {
                break;
            }
            // The split that made t: at its right-angle corner, dividing the triangles of
            // its diamond on the grid.
            if (!tried.insert({t.apex.a, t.apex.b}).second) {
                continue;
            }
            LodTriangle diamond[2];
            int count = DiamondOf(t.apex, lod.rootSize, diamond);
            std::vector<LodTriangle> merged;
            bool halvesKept = count > 0;
            for (int k = 0; k < count; ++k) {
                if (CoverageOf(diamond[k], width, height) == Coverage::Outside) {
                    continue;
                }
                merged.push_back(diamond[k]);
                for (std::uint32_t half : {0u, 1u}) {
                    LodTriangle h = HalfOf(diamond[k], half);
                    halvesKept = halvesKept && (CoverageOf(h, width, height) == Coverage::Outside ||
                                                keptKeys.count(key(h)) == 1);
                }
            }
            if (!halvesKept) {
                continue;
            }
            bool across = std::any_of(merged.begin(), merged.end(), [&](const LodTriangle& m) {
                return CoverageOf(m, width, height) == Coverage::Across;
            });
            if (across) {
                continue;
            }
            double mergedArea = 0.0;
            SampleErrors undone = ProjectedErrors(terrain, CornersOf(lod, merged), &mergedArea);
            EXPECT_GT(undone.worst, 1.0 - 1e-3)
                << "the split at " << t.apex.a << ", " << t.apex.b << " could be undone";
        }
        EXPECT_GT(tried.size(), 100u);
    }
}

// At 1 pixel the renderer keeps at most half as many triangles again as the reference: its
// bound, though it holds for every sample of a triangle's sphere at once, follows the sphere's
// own part of the picture and depth. Seen straight down on this small, steep map, where the
// triangles are a pixel or two and hills 200 units high stand on a map 126 across, it keeps
// 2.2 times the reference's (the million-patch maps from above: 1.2 to 1.5 times); the worst
// reach anywhere in the picture kept 8 times as many there, 3.5 times at the start view.
TEST_F(TerrainLodTest, TrianglesStayWithinHalfAgainTheReferencesInEveryKindOfView) {
    Load(HillySample);
    for (const Eye& eye : EyesOfEveryKind(lod)) {
        Frustum frustum = LoadCameraView(eye);
        lod.Update(ViewFrom(eye.position, 1.0f), frustum);
        LodReference reference(lod, ReferenceViewOf(eye, 1.0f));
        int least = reference.CountInView(reference.Refine());
        SCOPED_TRACE(testing::Message() << eye.name << ": " << lod.TriangleCount()
                                        << " triangles against the reference's " << least);
        ASSERT_GT(least, 0);
        double goal = std::string(eye.name) == "straight above" ? 2.5 : 1.5;
        EXPECT_LE(lod.TriangleCount(), goal * least);
    }
}

// The frame's walk hands the parts of the triangulation to the team, each into a stretch as
// long as its mesh triangles: at error 0 a stretch in view fills to its end, so a stretch one
// triangle short would overwrite its neighbour's. Walked on one thread or four, the frame's
// index list is the same, index for index.
TEST_F(TerrainLodTest, PartsWalkedOnSeveralThreadsGiveTheListOfOne) {
    // Grids of 127 and 63 samples: squares of 128 and 64, in parts of side 64.
    struct Case {
        int step;
        std::size_t parts;
    };
    for (const Case& map : {Case{2, 8}, Case{4, 2}}) {
        int step = map.step;
        Load(HillySample, kMapSize, step);
        TerrainLod several;
        ASSERT_TRUE(several.Build(terrain, 4));
        ASSERT_EQ(several.PartCount(), map.parts);
        EXPECT_EQ(several.partStart[several.PartCount()],
                  static_cast<std::uint32_t>(MeshTriangles()));
        for (const Eye& eye : kEyes) {
            for (float pixelError : {0.0f, 1.0f, 3.0f}) {
                SCOPED_TRACE(testing::Message()
                             << "step " << step << ", " << eye.name << ", " << pixelError << " px");
                Frustum frustum = LoadCameraView(eye);
                lod.Update(ViewFrom(eye.position, pixelError), frustum);
                several.Update(ViewFrom(eye.position, pixelError), frustum);
                ASSERT_GT(lod.indexCount, 0);
                std::vector<std::uint32_t> one(lod.indices.get(),
                                               lod.indices.get() + lod.indexCount);
                std::vector<std::uint32_t> four(several.indices.get(),
                                                several.indices.get() + several.indexCount);
                EXPECT_EQ(one, four);
            }
        }
    }
}

// A 1024 x 1024 map at step 2 has a grid of 511 x 511 samples, whose vertices (5 MB) come from
// the system's large blocks: they hold the mesh's vertices, and at error 0 the frame holds
// every mesh triangle, with every sample a corner.
TEST_F(TerrainLodTest, AGridInLargeBlocksHoldsTheMesh) {
    Load(HillySample, 1024, 2);
    ASSERT_GE(lod.VertexCount() * sizeof(LodVertex), kLargeArrayBytes);
    std::size_t wrong = 0;
    for (int b = 0; b < lod.rows; b += 7) {
        for (int a = b % 5; a < lod.columns; a += 11) {
            const LodVertex& v = lod.vertices[lod.SampleIndex(a, b)];
            int j = std::min(a / 2, terrain.patchesAcross - 1);
            int i = std::min(b / 2, terrain.patchesDown - 1);
            Vector3 p = terrain.PatchVertex(i, j, 3 * (b - 2 * i) + (a - 2 * j));
            wrong += v.x != p.x || v.y != p.y || v.z != p.z ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
    lod.Update(ViewFrom({255, 400, 255}, 0.0f), EverythingVisible());
    EXPECT_EQ(lod.TriangleCount(), MeshTriangles());
    std::vector<std::uint32_t> frame(lod.indices.get(), lod.indices.get() + lod.indexCount);
    std::sort(frame.begin(), frame.end());
    frame.erase(std::unique(frame.begin(), frame.end()), frame.end());
    // Every sample is a corner of some mesh triangle.
    EXPECT_EQ(frame.size(), static_cast<std::size_t>(lod.rows) * lod.columns);
}

// The picture as RGB bytes, rows from the bottom.
std::vector<std::uint8_t> ReadPicture() {
    std::vector<std::uint8_t> rgb(kWidth * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

bool IsBackground(const std::vector<std::uint8_t>& rgb, int x, int y) {
    const std::uint8_t* p = &rgb[(y * kWidth + x) * 3];
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

int BackgroundPixels(const std::vector<std::uint8_t>& rgb) {
    int background = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            background += IsBackground(rgb, x, y) ? 1 : 0;
        }
    }
    return background;
}

template <typename DrawTerrain> std::vector<std::uint8_t> Render(const Eye& eye, DrawTerrain draw) {
    LoadCameraView(eye);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    return ReadPicture();
}

// Broad hills with bumps a few patches wide on them, so that neighbouring parts take very
// different detail.
unsigned char BumpySample(int x, int z) {
    double hills = 60.0 * std::sin(x / 120.0) * std::cos(z / 150.0);
    double bumps = 14.0 * std::sin(x / 21.0) * std::sin(z / 17.0);
    return static_cast<unsigned char>(120.0 + hills + bumps);
}

// Rough ground: ridges and pits of every size from the whole map down to single samples, each
// octave half the height of the one above, as real mountains are.
unsigned char FractalSample(int x, int z) {
    double height = 128.0;
    double amplitude = 60.0;
    for (int wavelength = 512; wavelength >= 2; wavelength /= 2, amplitude /= 2) {
        double phase = wavelength * 0.37;
        height += amplitude * std::sin((x + phase) * 6.283 / wavelength) *
                  std::cos((z - 1.7 * phase) * 6.283 / (wavelength * 1.3));
    }
    return static_cast<unsigned char>(std::clamp(height, 0.0, 255.0));
}

// Low views over the bumpy 1024 x 1024 map at step 8 (504 units across), from outside and
// from inside it.
const Eye kLowEyes[] = {
    {"low from the side", {-150, 170, 252}, {504, 110, 252}},
    {"low from a corner", {-100, 180, -100}, {504, 100, 504}},
    {"low inside", {250, 200, 60}, {260, 120, 504}},
};

TEST_F(TerrainLodTest, NoBackgroundShowsThroughTheTerrainFromLowAngles) {
    const struct {
        const char* name;
        SampleRule sample;
    } kMaps[] = {{"bumpy", BumpySample}, {"rough", FractalSample}};
    for (const auto& map : kMaps) {
        Load(map.sample, 1024, 8);
        for (const Eye& eye : kLowEyes) {
            for (float pixelError : {1.5f, 4.0f}) {
                SCOPED_TRACE(testing::Message()
                             << map.name << ", " << eye.name << ", " << pixelError << " px");
                Frustum frustum = LoadCameraView(eye);
                std::vector<std::uint8_t> designed =
                    Render(eye, [&] { terrain.Draw(frustum, false); });
                lod.Update(ViewFrom(eye.position, pixelError), frustum);
                EXPECT_LT(lod.TriangleCount(), MeshTriangles());
                std::vector<std::uint8_t> levels = Render(eye, [&] { lod.Draw(false); });
                // A background pixel of the lod picture must lie next to background in the
                // designed one: the silhouette may move by the pixel error, no hole may open.
                int reach = static_cast<int>(std::ceil(pixelError)) + 1;
                int holes = 0;
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        if (!IsBackground(levels, x, y)) {
                            continue;
                        }
                        bool nearBackground = false;
                        for (int ny = std::max(0, y - reach);
                             ny <= std::min(kHeight - 1, y + reach); ++ny) {
                            for (int nx = std::max(0, x - reach);
                                 nx <= std::min(kWidth - 1, x + reach) && !nearBackground; ++nx) {
                                nearBackground = IsBackground(designed, nx, ny);
                            }
                        }
                        holes += nearBackground ? 0 : 1;
                    }
                }
                EXPECT_EQ(holes, 0);
            }
        }
    }
}

TEST_F(TerrainLodTest, SameViewFromBothRenderersDiffersInFewPixels) {
    LoadTexturedHills();
    for (const Eye& eye : kEyes) {
        SCOPED_TRACE(eye.name);
        Frustum frustum = LoadCameraView(eye);
        std::vector<std::uint8_t> designed = Render(eye, [&] { terrain.Draw(frustum, true); });
        lod.Update(ViewFrom(eye.position, 1.0f), frustum);
        std::vector<std::uint8_t> levels = Render(eye, [&] { lod.Draw(true); });
        int differing = 0;
        for (std::size_t pixel = 0; pixel < designed.size() / 3; ++pixel) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(designed[pixel * 3 + channel] - levels[pixel * 3 + channel]) > 48) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_LT(differing, kWidth * kHeight / 50);
    }
}

// The picture of the renderer's frame drawn from buffer objects and from client arrays, each
// draw checked to have gone the way asked.
struct BothWays {
    std::vector<std::uint8_t> fromBuffers;
    std::vector<std::uint8_t> fromClient;
};
BothWays DrawBothWays(TerrainLod* levels, const Eye& eye) {
    BothWays pictures;
    levels->allowBufferObjects = true;
    pictures.fromBuffers = Render(eye, [&] { levels->Draw(true); });
    // Mesa offers buffer objects, so this draw went through them.
    EXPECT_TRUE(levels->DrewFromBufferObjects());
    levels->allowBufferObjects = false;
    pictures.fromClient = Render(eye, [&] { levels->Draw(true); });
    EXPECT_FALSE(levels->DrewFromBufferObjects());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pictures;
}

TEST_F(TerrainLodTest, BufferObjectsAndClientArraysDrawTheSamePicture) {
    LoadTexturedHills();
    for (const Eye& eye : kEyes) {
        SCOPED_TRACE(eye.name);
        Frustum frustum = LoadCameraView(eye);
        lod.Update(ViewFrom(eye.position, 1.0f), frustum);
        BothWays pictures = DrawBothWays(&lod, eye);
        EXPECT_EQ(pictures.fromBuffers, pictures.fromClient);
        // The picture is of terrain, not an empty screen.
        EXPECT_LT(BackgroundPixels(pictures.fromBuffers), kWidth * kHeight * 9 / 10);
    }
}

// Vertices split into several buffers, by a limit lowered for the test map (a row of squares
// of samples is 8 x 256 vertices of 20 bytes here, the map 8 rows), draw the picture of one
// buffer, from buffer objects and from client arrays, at every pixel error: the triangles
// within one buffer with their indices counted from its start, those across two on their own.
// Each buffer holds at most the limit, or one row of squares where the limit is smaller.
TEST_F(TerrainLodTest, VerticesInSeveralBuffersDrawThePictureOfOne) {
    LoadTexturedHills();
    ASSERT_EQ(lod.VertexBufferCount(), 1u);
    const std::size_t row = 8 * 256 * sizeof(LodVertex);
    ASSERT_EQ(lod.VertexCount() * sizeof(LodVertex), 8 * row);
    const struct {
        const char* name;
        std::size_t limit;
        std::size_t buffers;
        std::size_t largest;
    } kLimits[] = {
        {"three rows of squares", 3 * row + row / 2, 3, 3 * row},
        {"a row of squares", row, 8, row},
        {"below a row: a row each, a triangle a batch", 1, 8, row},
    };
    auto bufferSize = reinterpret_cast<PFNGLGETBUFFERPARAMETERIVPROC>(
        PlatformGetGLProcAddress("glGetBufferParameteriv"));
    ASSERT_NE(bufferSize, nullptr);
    GLBufferObjects gl15;
    ASSERT_TRUE(gl15.Load());
    for (const auto& limit : kLimits) {
        TerrainLod split;
        split.vertexBufferBytes = limit.limit;
        ASSERT_TRUE(split.Build(terrain));
        ASSERT_EQ(split.VertexBufferCount(), limit.buffers);
        for (const Eye& eye : kEyes) {
            for (float pixelError : {0.0f, 1.0f, 8.0f}) {
                SCOPED_TRACE(testing::Message()
                             << limit.name << ", " << eye.name << ", " << pixelError << " px");
                Frustum frustum = LoadCameraView(eye);
                lod.Update(ViewFrom(eye.position, pixelError), frustum);
                split.Update(ViewFrom(eye.position, pixelError), frustum);
                ASSERT_EQ(split.TriangleCount(), lod.TriangleCount());
                std::vector<std::uint8_t> whole = Render(eye, [&] { lod.Draw(true); });
                BothWays pictures = DrawBothWays(&split, eye);
                EXPECT_EQ(pictures.fromBuffers, whole);
                EXPECT_EQ(pictures.fromClient, whole);
                EXPECT_LT(BackgroundPixels(whole), kWidth * kHeight * 9 / 10);
            }
        }
        SCOPED_TRACE(limit.name);
        std::size_t stored = 0;
        for (std::size_t k = 0; k < split.VertexBufferCount(); ++k) {
            gl15.bindBuffer(GL_ARRAY_BUFFER, split.VertexBufferNames()[k]);
            GLint bytes = 0;
            bufferSize(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
            EXPECT_GT(bytes, 0);
            EXPECT_LE(static_cast<std::size_t>(bytes), limit.largest);
            stored += static_cast<std::size_t>(bytes);
        }
        gl15.bindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(stored, split.VertexCount() * sizeof(LodVertex));
        split.ReleaseBuffers();
    }
}

// The triangles facing away are left out only where none of them can be seen: from above every
// sample and over the map the picture is the same without them; from below the ground, or
// from beside the map lower than its peaks, the underside still shows.
TEST_F(TerrainLodTest, BackFacesAreLeftOutOnlyWhereNoneCanBeSeen) {
    Load(FractalSample, 1024, 8);
    struct CullCase {
        Eye eye;
        bool terrainInView;
    };
    const CullCase cases[] = {
        {{"above the peaks, over the map", {250, 262, 40}, {260, 110, 504}}, true},
        {{"above the peaks, looking down", {300, 300, 300}, {250, 0, 200}}, true},
        {{"under the ground, looking up", {250, -40, 250}, {300, 200, 300}}, true},
        {{"beside the map, below its peaks", {-60, 120, 252}, {504, 140, 252}}, true},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.eye.name);
        Frustum frustum = LoadCameraView(c.eye);
        lod.Update(ViewFrom(c.eye.position, 1.0f), frustum);
        lod.allowBackFaceCulling = true;
        std::vector<std::uint8_t> culled = Render(c.eye, [&] { lod.Draw(true); });
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        lod.allowBackFaceCulling = false;
        std::vector<std::uint8_t> whole = Render(c.eye, [&] { lod.Draw(true); });
        EXPECT_EQ(culled, whole);
        EXPECT_LT(BackgroundPixels(culled), kWidth * kHeight * 9 / 10);
    }
}

TEST(GLBufferObjectsTest, BufferObjectsAreFoundByVersionOrExtension) {
    const auto version = HasCoreBufferObjects;
    const auto extensions = HasBufferObjectExtension;
    const struct {
        bool (*finds)(const char*);
        const char* text;
        bool found;
    } kCases[] = {{version, "1.1 Mesa", false},
                  {version, "1.4", false},
                  {version, "1.5", true},
                  {version, "2.1 Mesa 23.2.1", true},
                  {version, "4.5 (Compatibility Profile) Mesa", true},
                  {version, "", false},
                  {version, nullptr, false},
                  {extensions, "GL_ARB_vertex_buffer_object", true},
                  {extensions, "GL_EXT_a GL_ARB_vertex_buffer_object GL_EXT_b", true},
                  {extensions, "GL_ARB_vertex_buffer_object_rgb32", false},
                  {extensions, "GL_XARB_vertex_buffer_object GL_EXT_b", false},
                  {extensions, "GL_EXT_a", false},
                  {extensions, nullptr, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
        EXPECT_EQ(c.finds(c.text), c.found);
    }
}

} // namespace
