/*
 * Checks what Terrain::Draw sends to OpenGL against what the terrain's own octree says it should
 * send. Capture records the triangles in feedback mode, DrawnPatches turns them back into patch
 * numbers, and the Collect functions walk the octree for the expected numbers in the same order.
 * The remaining tests look at the OpenGL state that a draw leaves behind: the current colour, the
 * texture enable and binding, and the error flag. Each test has its own context, folder and
 * terrain, but the platform script is shared and has to be put back after use.
 */
#include "terrain/terrain.h"

#include "platform/gl.h"
#include "platform/scripted/platform_script.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/heightmap_fixture.h"
#include "tests/terrain/plan_view_feedback.h"
#include "tests/terrain/texture_fixture.h"
#include "view/frustum.h"
#include "view/start_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The eight triangles of a patch around its centre vertex 4, in drawing order.
constexpr int kTriangleTable[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 2}, {2, 4, 5},
                                      {3, 6, 4}, {4, 6, 7}, {4, 7, 8}, {4, 8, 5}};

// CaptureTriangles fails the test above this count, so it has to exceed the largest map drawn
// here, repeated patches included.
constexpr int kMaxTriangles = 200000;

// Everything visible but for the first plane, which is `first`.
Frustum PlanesOf(const float (&first)[4]) {
    Frustum frustum = EverythingVisible();
    std::copy(first, first + 4, frustum.planes[0]);
    return frustum;
}

// Only the half space x < limit is inside.
Frustum HalfSpaceBelowX(float limit) {
    // A point is inside where -x + limit is positive: with a limit of 200, x = 150 gives 50 and is
    // inside, x = 250 gives -50 and is outside.
    return PlanesOf({-1.0f, 0.0f, 0.0f, limit});
}

// The viewer's perspective for an 800 x 600 window and a view depth of 200, from a camera.
Frustum CameraFrustum(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ) {
    // Extract takes no arguments and works from the current OpenGL matrices, so both must be
    // loaded first and a context must be current. The matrices stay changed afterwards.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 800.0 / 600.0, 1.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eyeX, eyeY, eyeZ, atX, atY, atZ, 0, 1, 0);
    Frustum frustum{};
    frustum.Extract();
    return frustum;
}

// Heights are allowed ten times the error of x and z.
bool IsAt(const CapturedVertex& captured, const Vector3& vertex) {
    return std::fabs(captured.x - vertex.x) < 1e-3f && std::fabs(captured.z - vertex.z) < 1e-3f &&
           std::fabs(captured.y - vertex.y) < 1e-2f;
}

// The patch numbers in drawing order, read from the captured stream: every patch sends 24
// vertices, each of which must be the vertex that the triangle table names.
std::vector<int> DrawnPatches(const std::vector<CapturedVertex>& stream, const Terrain& terrain,
                              int step) {
    std::vector<int> patches;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. The
    // loop below leaves out an incomplete last patch.
    EXPECT_EQ(stream.size() % 24, 0u);
    for (std::size_t first = 0; first + 24 <= stream.size(); first += 24) {
        // A patch's first vertex lies at its column and row times step: with a step of 16, (48,
        // 32) is column 3, row 2. Rounding comes before the division, since 47.9999 cut down to 47
        // would give column 2.
        int row = static_cast<int>(std::lround(stream[first].z)) / step;
        int column = static_cast<int>(std::lround(stream[first].x)) / step;
        int patch = row * terrain.patchesAcross + column;
        for (int corner = 0; corner < 24; ++corner) {
            // Each patch owns nine consecutive vertices. Corner 7 is triangle 2, corner 1, which
            // the table gives as vertex 4, the centre.
            const Vector3& vertex =
                terrain.vertices[9 * patch + kTriangleTable[corner / 3][corner % 3]];
            // Stops at the first mismatch, so one misplaced patch does not bring a failure for
            // every vertex after it.
            if (!IsAt(stream[first + corner], vertex)) {
                ADD_FAILURE() << "patch " << patch << " corner " << corner << " is off";
                return patches;
            }
        }
        patches.push_back(patch);
    }
    return patches;
}

// The patches of the leaves that pass `visible`, leaves in depth-first octant order.
template <typename Visible>
void CollectLeafPatches(const OctreeNode& node, const Visible& visible, std::vector<int>* out) {
    // A node that fails takes its whole subtree with it, so `visible` must accept every ancestor
    // of a leaf that should be collected.
    if (!visible(node)) {
        return;
    }
    if (node.subdivided) {
        for (const auto& child : node.children) {
            CollectLeafPatches(*child, visible, out);
        }
        return;
    }
    // The list holds the index of each patch's first vertex, so 27 stands for patch 3.
    for (int first : node.patchList) {
        out->push_back(first / 9);
    }
}

// A patch listed in several leaves appears once for each, so the size can exceed the number of
// patches in the mesh. The terrain must have an octree.
std::vector<int> LeafPatches(const Terrain& terrain) {
    std::vector<int> patches;
    CollectLeafPatches(
        *terrain.root, [](const OctreeNode&) { return true; }, &patches);
    return patches;
}

// The patches of every leaf, each leaf's apart, in depth-first octant order.
void CollectEachLeaf(const OctreeNode& node, std::vector<std::vector<int>>* leaves) {
    if (node.subdivided) {
        for (const auto& child : node.children) {
            CollectEachLeaf(*child, leaves);
        }
        return;
    }
    // Added before the patches are looked at, so a leaf without patches still has its entry and
    // the index counts leaves.
    leaves->emplace_back();
    for (int first : node.patchList) {
        leaves->back().push_back(first / 9);
    }
}

class TerrainDrawTest : public testing::Test {
protected:
    std::vector<CapturedVertex> Capture(const Terrain& drawn, const Frustum& frustum,
                                        bool texturing = true) {
        return CaptureTriangles([&] { drawn.Draw(frustum, texturing); }, kMaxTriangles);
    }

    // Declared first, so the context exists before the terrain is made and is still there when the
    // terrain is destroyed.
    HeadlessGL gl{800, 600};
    TempFolder folder;
    Terrain terrain;
};

TEST_F(TerrainDrawTest, EveryVisibleLeafDrawsItsPatchesInTreeOrder) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 1024, 1024, 16, RoughSample));
    std::vector<int> expected = LeafPatches(terrain);
    std::vector<int> drawn = DrawnPatches(Capture(terrain, EverythingVisible()), terrain, 16);
    EXPECT_EQ(drawn, expected);
    // Some patch straddles a dividing plane and is listed, and so drawn, more than once.
    std::vector<int> sorted = expected;
    // Sorting a copy brings repeats side by side for adjacent_find, while `expected` keeps its
    // drawing order for the comparison.
    std::sort(sorted.begin(), sorted.end());
    auto repeat = std::adjacent_find(sorted.begin(), sorted.end());
    // Has to stop the test on failure, since the iterator is dereferenced next.
    ASSERT_NE(repeat, sorted.end());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), *repeat),
              std::count(expected.begin(), expected.end(), *repeat));
    EXPECT_GE(std::count(drawn.begin(), drawn.end(), *repeat), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The user's asking the program to end (platform/end_request.h) is looked at before each
// visible leaf is drawn: from then on no leaf draws, so that a frame of many seconds ends at
// the leaf it was drawing. The batch is still closed (no GL error).
TEST_F(TerrainDrawTest, AnEndAskedBetweenLeavesLeavesTheLaterLeavesUndrawn) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 1024, 1024, 16, RoughSample));
    std::vector<std::vector<int>> leaves;
    CollectEachLeaf(*terrain.root, &leaves);
    // The largest case draws three leaves, so a fourth is needed for the end request to leave
    // something out.
    ASSERT_GT(leaves.size(), 3u);
    for (int drawnLeaves : {0, 1, 3}) {
        SCOPED_TRACE(drawnLeaves);
        // The count of looks would otherwise carry over from the previous case.
        Script().endLooks = 0;
        // One look precedes each leaf, so to let three leaves through the end must be asked at
        // look 4; with none, at look 1.
        Script().endAskedAtLook = drawnLeaves + 1;
        std::vector<int> expected;
        for (int leaf = 0; leaf < drawnLeaves; ++leaf) {
            expected.insert(expected.end(), leaves[leaf].begin(), leaves[leaf].end());
        }
        EXPECT_EQ(DrawnPatches(Capture(terrain, EverythingVisible()), terrain, 16), expected);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The script outlives this test, so the setting is cleared for the draws of later ones.
    Script().endAskedAtLook = 0;
}

TEST_F(TerrainDrawTest, FlatPatchTrianglesFaceUp) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 100, 60, 10, FlatSample));
    std::vector<CapturedVertex> stream = Capture(terrain, EverythingVisible());
    ASSERT_EQ(stream.size(), 8u * 24u);
    for (std::size_t t = 0; t < stream.size(); t += 3) {
        Vector3 a(stream[t].x, stream[t].y, stream[t].z);
        Vector3 b(stream[t + 1].x, stream[t + 1].y, stream[t + 1].z);
        Vector3 c(stream[t + 2].x, stream[t + 2].y, stream[t + 2].z);
        // The cross product of the two edges from the first corner points up only when the corners
        // run anticlockwise seen from above, so this checks the winding, not just the flatness.
        Vector3 normal = (b - a).Cross(c - a);
        EXPECT_GT(normal.y, 0.0f) << "triangle " << t / 3;
    }
}

// A leaf is drawn when the low x side of its cube, centre minus half the width, lies below the
// limit.
TEST_F(TerrainDrawTest, LeavesWhollyOutsideOnePlaneAreSkipped) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 1024, 1024, 16, RoughSample));
    const float limit = 200.0f;
    std::vector<int> expected;
    // With the limit at 200, a cube centred on x = 248 is drawn at width 124, as its low side is
    // at 186, and skipped at width 62, where it is at 217.
    CollectLeafPatches(
        *terrain.root,
        [&](const OctreeNode& node) { return node.centre.x - node.width / 2 < limit; }, &expected);
    std::vector<int> drawn = DrawnPatches(Capture(terrain, HalfSpaceBelowX(limit)), terrain, 16);
    EXPECT_EQ(drawn, expected);
    // These two make sure that the plane really divides the terrain; with all or nothing drawn,
    // the comparison above would prove little.
    EXPECT_GT(drawn.size(), 0u);
    EXPECT_LT(drawn.size(), LeafPatches(terrain).size());
}

TEST_F(TerrainDrawTest, RootOutsideTheFrustumDrawsNothing) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 1024, 1024, 16, RoughSample));
    // Behind the camera: the terrain lies beyond the near plane's back.
    Frustum away = CameraFrustum(248, 128, 1500, 248, 128, 3000);
    // Makes certain that the root cube itself is rejected, so that the empty capture comes from
    // the root and not from leaves failing one by one.
    ASSERT_FALSE(away.ContainsCube(terrain.root->centre.x, terrain.root->centre.y,
                                   terrain.root->centre.z, terrain.root->width / 2));
    EXPECT_EQ(Capture(terrain, away).size(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // From the viewer's starting place some of the terrain is in view, not all of it.
    Vector3 eye = StartEye();
    Vector3 at = StartLookAt();
    // Dividing by 24 vertices gives patches, with repeats counted as LeafPatches counts them, so
    // the two numbers can be compared.
    std::size_t fromStart =
        Capture(terrain, CameraFrustum(eye.x, eye.y, eye.z, at.x, at.y, at.z)).size() / 24;
    EXPECT_GT(fromStart, 0u);
    EXPECT_LT(fromStart, LeafPatches(terrain).size());
}

// Covers three ways to have no octree: a terrain never loaded, one whose file is absent, and a map
// that loads but is too small for its step to hold a patch.
TEST_F(TerrainDrawTest, TerrainWithoutOctreeDrawsNothing) {
    Terrain failed;
    EXPECT_FALSE(LoadHeightmap(&failed, folder.File("absent.raw").c_str(), 100, 60, 10));
    Terrain noPatch;
    ASSERT_TRUE(LoadTestMap(&noPatch, folder, 47, 50, 16, RoughSample));
    for (const Terrain* empty : {&terrain, &failed, &noPatch}) {
        ASSERT_EQ(empty->root, nullptr);
        // Even with nothing to draw, Draw must switch texturing off and leave the current colour
        // alone. 0.5 is exact in binary, so it can be compared with EXPECT_EQ.
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        EXPECT_EQ(Capture(*empty, EverythingVisible()).size(), 0u);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[1], 0.5f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TerrainDrawTest, UntexturedTerrainIsPureGreenAndKeepsTheCurrentColour) {
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 256, 256, 4, RoughSample));
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    std::vector<CapturedVertex> stream = Capture(terrain, EverythingVisible());
    ASSERT_FALSE(stream.empty());
    for (const CapturedVertex& vertex : stream) {
        ASSERT_EQ(vertex.red, 0.0f);
        ASSERT_EQ(vertex.green, 1.0f);
        ASSERT_EQ(vertex.blue, 0.0f);
        ASSERT_EQ(vertex.alpha, 1.0f);
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    EXPECT_FLOAT_EQ(colour[2], 0.6f);
    EXPECT_FLOAT_EQ(colour[3], 0.8f);

    // The second half looks at real pixels, as feedback mode draws none. The point at x = 60 is on
    // the mesh and turns green; x = 300 is beyond its edge and keeps the black of the clear.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    LoadPlanView();
    terrain.Draw(EverythingVisible(), true);
    using Rgb = std::array<std::uint8_t, 3>;
    EXPECT_EQ(gl.Pixel(PlanViewPixelX(60), PlanViewPixelY(60)), (Rgb{0, 255, 0}));
    EXPECT_EQ(gl.Pixel(PlanViewPixelX(300), PlanViewPixelY(60)), (Rgb{0, 0, 0}));
}

TEST_F(TerrainDrawTest, TexturingEnableAfterDrawing) {
    struct EnableCase {
        const char* name;
        bool textured;
        bool texturingFlag;
        bool enabledBefore;
        bool enabledAfter;
    };
    // Texturing ends enabled only when there is a texture and the flag is on. In the first three
    // cases it starts the opposite way, so Draw has to change it; in the last it must stay off.
    const std::vector<EnableCase> cases = {
        {"untextured, flag on", false, true, true, false},
        {"untextured, flag off", false, false, true, false},
        {"textured, flag on", true, true, false, true},
        {"textured, flag off", true, false, false, false},
    };
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 100, 60, 10, RoughSample));
    Terrain textured;
    ASSERT_TRUE(LoadTestMap(&textured, folder, 100, 60, 10, RoughSample));
    textured.ApplyTexture(WriteSolidTga(folder, "red.tga", 255, 0, 0).c_str(),
                          textured.patchesAcross, textured.patchesDown, true);
    ASSERT_NE(textured.textureName, -1);
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Terrain& drawn = c.textured ? textured : terrain;
        // Unbinds the texture left by ApplyTexture or an earlier case, so that the binding found
        // afterwards is Draw's own. It is expected with the flag off as well.
        glBindTexture(GL_TEXTURE_2D, 0);
        if (c.enabledBefore) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        EXPECT_EQ(Capture(drawn, EverythingVisible(), c.texturingFlag).size(), 8u * 24u);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, c.enabledAfter);
        if (c.textured) {
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, textured.textureName);
        }
    }
}

} // namespace
