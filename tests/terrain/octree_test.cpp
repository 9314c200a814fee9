#include "terrain/octree_node.h"

#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_texture.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/heightmap_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The octree built the plain way: every node's membership is a mask of one byte per mesh
// patch, every split scans the whole vertex array. Slow and large, but a direct reading of
// the construction rules; the terrain's own tree must come out identical.
struct ReferenceNode {
    int depth = 0;
    bool subdivided = false;
    float width = 0.0f;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    int patchCount = 0;
    std::vector<unsigned char> patchMask;
    std::unique_ptr<ReferenceNode> children[8];
    std::vector<int> patchList;
};

struct ReferenceBuild {
    const std::vector<Vector3>& vertices;
    int vertexCount;

    void BuildRoot(ReferenceNode* root) {
        int n = vertexCount / 9;
        root->patchCount = n;
        root->patchMask.assign(n, 1);
        ComputeBoundingCube(root);
        Subdivide(root, root->patchCount);
    }

    void ComputeBoundingCube(ReferenceNode* node) {
        for (int v = 0; v < vertexCount; ++v) {
            node->cx += vertices[v].x;
            node->cy += vertices[v].y;
            node->cz += vertices[v].z;
        }
        float r = 1.0f / (9 * node->patchCount);
        node->cx *= r;
        node->cy *= r;
        node->cz *= r;
        int mx = 0, my = 0, mz = 0;
        for (int v = 0; v < vertexCount; ++v) {
            int ox = std::abs(static_cast<int>(vertices[v].x - node->cx));
            int oy = std::abs(static_cast<int>(vertices[v].y - node->cy));
            int oz = std::abs(static_cast<int>(vertices[v].z - node->cz));
            mx = ox > mx ? ox : mx;
            my = oy > my ? oy : my;
            mz = oz > mz ? oz : mz;
        }
        int largest = mx;
        if (my > largest) {
            largest = my;
        }
        if (mz > largest) {
            largest = mz;
        }
        node->width = static_cast<float>(2 * largest);
    }

    void Subdivide(ReferenceNode* node, int count) {
        int n = vertexCount / 9;
        node->patchCount = count;
        if (count <= 100 || node->depth >= 10) {
            BuildPatchList(node, n);
            return;
        }
        node->subdivided = true;
        std::vector<unsigned char> masks[8];
        for (auto& mask : masks) {
            mask.assign(n, 0);
        }
        float cx = node->cx, cy = node->cy, cz = node->cz;
        for (int v = 0; v < vertexCount; ++v) {
            int p = v / 9;
            if (!node->patchMask.empty() && node->patchMask[p] == 0) {
                continue;
            }
            float x = vertices[v].x, y = vertices[v].y, z = vertices[v].z;
            if (x <= cx && y >= cy && z >= cz)
                masks[0][p] = 1;
            if (x <= cx && y >= cy && z <= cz)
                masks[1][p] = 1;
            if (x >= cx && y >= cy && z <= cz)
                masks[2][p] = 1;
            if (x >= cx && y >= cy && z >= cz)
                masks[3][p] = 1;
            if (x <= cx && y <= cy && z >= cz)
                masks[4][p] = 1;
            if (x <= cx && y <= cy && z <= cz)
                masks[5][p] = 1;
            if (x >= cx && y <= cy && z <= cz)
                masks[6][p] = 1;
            if (x >= cx && y <= cy && z >= cz)
                masks[7][p] = 1;
        }
        int counts[8] = {};
        for (int k = 0; k < 8; ++k) {
            for (int p = 0; p < n; ++p) {
                bool inNode = node->patchMask.empty() || node->patchMask[p] != 0;
                if (inNode && masks[k][p] != 0) {
                    counts[k]++;
                }
            }
        }
        for (int k = 0; k < 8; ++k) {
            CreateChild(node, std::move(masks[k]), counts[k], k);
        }
    }

    void CreateChild(ReferenceNode* node, std::vector<unsigned char> mask, int count, int k) {
        node->children[k] = std::make_unique<ReferenceNode>();
        ReferenceNode* child = node->children[k].get();
        child->depth = node->depth + 1;
        child->patchMask = std::move(mask);
        child->patchCount = count;
        float w = node->width;
        float q = w / 4;
        float cx = node->cx, cy = node->cy, cz = node->cz;
        const float centres[8][3] = {{cx - q, cy + q, cz + q}, {cx - q, cy + q, cz - q},
                                     {cx + q, cy + q, cz - q}, {cx + q, cy + q, cz + q},
                                     {cx - q, cy - q, cz + q}, {cx - q, cy - q, cz - q},
                                     {cx + q, cy - q, cz - q}, {cx + q, cy - q, cz + q}};
        child->width = w * 0.5f;
        child->cx = centres[k][0];
        child->cy = centres[k][1];
        child->cz = centres[k][2];
        Subdivide(child, count);
    }

    void BuildPatchList(ReferenceNode* node, int n) {
        node->subdivided = false;
        for (int p = 0; p < n; ++p) {
            if (node->patchMask.empty() || node->patchMask[p] != 0) {
                node->patchList.push_back(9 * p);
            }
        }
    }
};

std::unique_ptr<ReferenceNode> BuildReference(const Terrain& terrain) {
    auto root = std::make_unique<ReferenceNode>();
    ReferenceBuild{terrain.vertices, terrain.vertexCount}.BuildRoot(root.get());
    return root;
}

// The first difference between the two trees, as a path of octants and the field that
// differs; empty when they are identical.
std::string FirstDifference(const OctreeNode& node, const ReferenceNode& reference,
                            const std::string& path) {
    std::ostringstream out;
    out << "node " << path << ": ";
    if (node.depth != reference.depth) {
        return out.str() + "depth";
    }
    if (node.maxDepth != 10 || node.maxPatches != 100) {
        return out.str() + "limits";
    }
    if (node.width != reference.width) {
        out << "width " << node.width << " against " << reference.width;
        return out.str();
    }
    if (node.centre.x != reference.cx || node.centre.y != reference.cy ||
        node.centre.z != reference.cz) {
        return out.str() + "centre";
    }
    if (node.patchCount != reference.patchCount) {
        out << "patch count " << node.patchCount << " against " << reference.patchCount;
        return out.str();
    }
    if (node.subdivided != reference.subdivided) {
        return out.str() + "subdivided";
    }
    if (node.drawRoutine != DrawPatchesPlain) {
        return out.str() + "draw routine";
    }
    if (node.patchList != reference.patchList) {
        return out.str() + "patch list";
    }
    for (int k = 0; k < 8; ++k) {
        if ((node.children[k] != nullptr) != reference.subdivided) {
            return out.str() + "children";
        }
        if (reference.subdivided) {
            std::string difference =
                FirstDifference(*node.children[k], *reference.children[k], path + char('0' + k));
            if (!difference.empty()) {
                return difference;
            }
        }
    }
    return "";
}

struct TreeFacts {
    int deepest = 0;
    int largestDeepLeaf = 0;
    bool someSplitDuplicatesPatches = false;
};

void Survey(const OctreeNode& node, TreeFacts* facts) {
    facts->deepest = std::max(facts->deepest, node.depth);
    if (!node.subdivided) {
        if (node.depth == 10) {
            facts->largestDeepLeaf = std::max(facts->largestDeepLeaf, node.patchCount);
        }
        return;
    }
    int childPatches = 0;
    for (const auto& child : node.children) {
        childPatches += child->patchCount;
        Survey(*child, facts);
    }
    EXPECT_GE(childPatches, node.patchCount);
    facts->someSplitDuplicatesPatches |= childPatches > node.patchCount;
}

void ExpectSameAsReference(const Terrain& terrain) {
    ASSERT_NE(terrain.root, nullptr);
    std::unique_ptr<ReferenceNode> reference = BuildReference(terrain);
    EXPECT_EQ(FirstDifference(*terrain.root, *reference, "root/"), "");
}

struct MapCase {
    const char* name;
    int width;
    int height;
    int step;
    SampleRule sample;
    bool rootSplits;
};

// The maps whose trees are checked against the mask build.
std::vector<MapCase> ReferenceMaps() {
    return {
        {"flat 4 x 2 patches", 100, 60, 10, FlatSample, false},
        {"exactly 100 patches", 84, 84, 4, RoughSample, false},
        {"101 patches in one row", 406, 6, 2, RoughSample, true},
        {"default size, rough", 1024, 1024, 16, RoughSample, true},
        // Every vertex lies on the root's horizontal dividing plane.
        {"flat 31 x 31 patches", 256, 256, 4, FlatSample, true},
        {"rough 63 x 63 patches", 256, 256, 2, RoughSample, true},
        {"odd step", 300, 200, 7, RoughSample, true},
    };
}

// Thread counts for the build: one thread alone, a few, and more than this machine may have.
constexpr int kThreadCounts[] = {1, 2, 3, 8, 23};

// The terrain's tree, built on the machine's cores, and trees built on any number of threads.
TEST(OctreeTest, SameTreeAsTheMaskBuild) {
    for (const MapCase& map : ReferenceMaps()) {
        SCOPED_TRACE(map.name);
        TempFolder folder;
        Terrain terrain;
        ASSERT_TRUE(LoadTestMap(&terrain, folder, map.width, map.height, map.step, map.sample));
        ASSERT_NE(terrain.root, nullptr);
        std::unique_ptr<ReferenceNode> reference = BuildReference(terrain);
        EXPECT_EQ(FirstDifference(*terrain.root, *reference, "root/"), "");
        EXPECT_EQ(terrain.root->subdivided, map.rootSplits);
        if (map.rootSplits) {
            TreeFacts facts;
            Survey(*terrain.root, &facts);
            EXPECT_TRUE(facts.someSplitDuplicatesPatches) << "no patch straddles a plane";
        }
        for (int threads : kThreadCounts) {
            SCOPED_TRACE(threads);
            OctreeNode root(terrain, 0);
            EXPECT_TRUE(root.BuildRootOnThreads(threads));
            EXPECT_EQ(FirstDifference(root, *reference, "root/"), "");
        }
    }
}

// The terrain's own tree as a reference tree, to compare two builds of it.
std::unique_ptr<ReferenceNode> AsReference(const OctreeNode& node) {
    auto copy = std::make_unique<ReferenceNode>();
    copy->depth = node.depth;
    copy->subdivided = node.subdivided;
    copy->width = node.width;
    copy->cx = node.centre.x;
    copy->cy = node.centre.y;
    copy->cz = node.centre.z;
    copy->patchCount = node.patchCount;
    copy->patchList = node.patchList;
    if (node.subdivided) {
        for (int k = 0; k < 8; ++k) {
            copy->children[k] = AsReference(*node.children[k]);
        }
    }
    return copy;
}

// Rolling hills with no per-sample noise, as real terrain has at this scale.
unsigned char HillSample(int x, int z) {
    float height = 128.0f + 100.0f * std::sin(static_cast<float>(x) * 0.009f) *
                                std::cos(static_cast<float>(z) * 0.012f);
    return static_cast<unsigned char>(height);
}

// Maps too large for the mask build, large enough that the first splits sort their patches in
// several runs at once: the one-thread build, checked against the mask build on the maps
// above, stands for it.
TEST(OctreeTest, LargeMapsGetTheSameTreeOnEveryThreadCount) {
    const std::vector<MapCase> maps = {
        {"rough 255 x 255 patches", 1024, 1024, 2, RoughSample, true},
        {"hills 255 x 255 patches", 1024, 1024, 2, HillSample, true},
    };
    for (const MapCase& map : maps) {
        SCOPED_TRACE(map.name);
        TempFolder folder;
        Terrain terrain;
        ASSERT_TRUE(LoadTestMap(&terrain, folder, map.width, map.height, map.step, map.sample));
        OctreeNode alone(terrain, 0);
        alone.BuildRootOnThreads(1);
        std::unique_ptr<ReferenceNode> reference = AsReference(alone);
        EXPECT_EQ(FirstDifference(*terrain.root, *reference, "root/"), "");
        for (int threads : kThreadCounts) {
            SCOPED_TRACE(threads);
            OctreeNode root(terrain, 0);
            root.BuildRootOnThreads(threads);
            EXPECT_EQ(FirstDifference(root, *reference, "root/"), "");
        }
    }
}

TEST(OctreeTest, SmallMeshIsOneLeafListingEveryPatch) {
    TempFolder folder;
    Terrain terrain;
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 100, 60, 10, FlatSample));
    const OctreeNode& root = *terrain.root;
    EXPECT_FALSE(root.subdivided);
    EXPECT_EQ(root.centre.x, 20.0f);
    EXPECT_EQ(root.centre.y, 0.0f);
    EXPECT_EQ(root.centre.z, 10.0f);
    EXPECT_EQ(root.width, 40.0f);
    EXPECT_EQ(root.patchCount, 8);
    EXPECT_EQ(root.patchList, (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63}));
    for (const auto& child : root.children) {
        EXPECT_EQ(child, nullptr);
    }
}

// A patch whose nine vertices all sit at one point.
void AddPointPatch(std::vector<Vector3>* list, float x, float y, float z) {
    for (int q = 0; q < 9; ++q) {
        list->emplace_back(x, y, z);
    }
}

// Two patches around the origin, as far out along x as along y: the width is twice that
// offset, truncated.
TEST(OctreeTest, WidthOfATieBetweenAxes) {
    std::vector<Vector3> list;
    AddPointPatch(&list, -5.5f, -5.25f, 3.0f);
    AddPointPatch(&list, 5.5f, 5.25f, -3.0f);
    Terrain terrain;
    BuildMeshFromList(&terrain, list);
    EXPECT_EQ(terrain.root->width, 10.0f);
    ExpectSameAsReference(terrain);
}

// 150 patches piled on one point and one patch far off: every split sends the pile into one
// octant, down to depth 10, where the leaf must hold all of them.
TEST(OctreeTest, DepthTenLeafKeepsMoreThanAHundredPatches) {
    std::vector<Vector3> list;
    for (int p = 0; p < 150; ++p) {
        AddPointPatch(&list, 1.0f, 2.0f, 3.0f);
    }
    AddPointPatch(&list, 1000.0f, 500.0f, 300.0f);
    Terrain terrain;
    BuildMeshFromList(&terrain, list);
    ExpectSameAsReference(terrain);
    TreeFacts facts;
    Survey(*terrain.root, &facts);
    EXPECT_EQ(facts.deepest, 10);
    EXPECT_EQ(facts.largestDeepLeaf, 150);
}

// A patch whose nine vertices run along one axis over `values`, at (`other1`, `other2`) on
// the next two axes.
void AddLinePatch(std::vector<Vector3>* list, int axis, const float (&values)[3], float other1,
                  float other2) {
    for (int q = 0; q < 9; ++q) {
        float along = values[q % 3];
        float coordinates[3];
        coordinates[axis] = along;
        coordinates[(axis + 1) % 3] = other1;
        coordinates[(axis + 2) % 3] = other2;
        list->emplace_back(coordinates[0], coordinates[1], coordinates[2]);
    }
}

// A patch whose vertices climb along x from the origin as they fall along z to it, times
// `sign`: its box ends on the planes x = 0 and z = 0, yet no vertex has x below 0 and z above.
void AddDiagonalPatch(std::vector<Vector3>* list, float sign) {
    for (int q = 0; q < 9; ++q) {
        float x = static_cast<float>(q % 3);
        list->emplace_back(sign * x, sign * 4.0f, sign * (x - 2.0f));
    }
}

// Patches that reach a dividing plane of the root from one side and end on it, along each
// axis and from both sides, and diagonal ones that end on two planes, each beside its mirror
// image so that the root's centre is the origin: their vertices on a plane put them into the
// octants on both sides, but only where a vertex lies.
TEST(OctreeTest, PatchesEndingOnADividingPlaneEnterBothSides) {
    const float below[3] = {-2.0f, -1.0f, 0.0f};
    const float above[3] = {0.0f, 1.0f, 2.0f};
    std::vector<Vector3> list;
    for (int copy = 0; copy < 10; ++copy) {
        for (int axis = 0; axis < 3; ++axis) {
            AddLinePatch(&list, axis, below, 5.0f, -3.0f);
            AddLinePatch(&list, axis, above, -5.0f, 3.0f);
            AddLinePatch(&list, axis, above, 5.0f, -3.0f);
            AddLinePatch(&list, axis, below, -5.0f, 3.0f);
        }
        AddDiagonalPatch(&list, 1.0f);
        AddDiagonalPatch(&list, -1.0f);
    }
    Terrain terrain;
    BuildMeshFromList(&terrain, list);
    ASSERT_EQ(terrain.root->centre.x, 0.0f);
    ASSERT_EQ(terrain.root->centre.y, 0.0f);
    ASSERT_EQ(terrain.root->centre.z, 0.0f);
    ASSERT_TRUE(terrain.root->subdivided);
    ExpectSameAsReference(terrain);
    // Each line patch enters two octants, each diagonal one three.
    int childPatches = 0;
    for (const auto& child : terrain.root->children) {
        childPatches += child->patchCount;
    }
    EXPECT_EQ(childPatches, 10 * (12 * 2 + 2 * 3));
}

TEST(OctreeTest, ApplyingTheTextureSwitchesEveryNode) {
    TempFolder folder;
    Terrain terrain;
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 256, 256, 2, RoughSample));
    terrain.ApplyTexture(folder.File("absent.tga").c_str(), terrain.patchesAcross,
                         terrain.patchesDown, false);
    int nodes = 0;
    std::vector<const OctreeNode*> pending = {terrain.root.get()};
    while (!pending.empty()) {
        const OctreeNode* node = pending.back();
        pending.pop_back();
        ++nodes;
        EXPECT_EQ(node->drawRoutine, DrawPatchesTextured);
        if (node->subdivided) {
            for (const auto& child : node->children) {
                pending.push_back(child.get());
            }
        }
    }
    EXPECT_GT(nodes, 9);
}

} // namespace
