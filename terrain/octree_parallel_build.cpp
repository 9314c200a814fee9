#include "terrain/octree_parallel_build.h"

#include "terrain/octants.h"
#include "terrain/octree_node.h"
#include "terrain/terrain.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// Patches one thread sorts at a time while large nodes split: enough to outweigh taking the
// next run, few enough for every thread to get several.
constexpr std::size_t kRunLength = 8192;
// Nodes are split together while one holds more patches than a thread's share of the mesh
// split this many ways, so that the subtrees left can be spread evenly.
constexpr int kSharesPerThread = 4;

// A node whose patches are known and whose subtree is not built yet.
struct PendingNode {
    OctreeNode* node;
    std::vector<int> patches;
};

// A run of one splitting node's patches, sorted by one thread.
struct Run {
    std::size_t node;
    std::size_t begin;
    std::size_t end;
    OctantCounts counts;
};

// The nodes of one level that split together, and what their split needs.
struct LevelSplit {
    const PatchGeometry& mesh;
    std::vector<PendingNode>& nodes;
    std::vector<std::vector<std::uint8_t>> octants;
    std::vector<Run> runs;
    std::vector<std::array<std::vector<int>, 8>> childPatches;

    LevelSplit(const PatchGeometry& mesh, std::vector<PendingNode>& nodes)
        : mesh(mesh), nodes(nodes) {
        octants.resize(nodes.size());
        childPatches.resize(nodes.size());
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            std::size_t count = nodes[n].patches.size();
            octants[n].resize(count);
            for (std::size_t begin = 0; begin < count; begin += kRunLength) {
                runs.push_back({n, begin, std::min(count, begin + kRunLength), {}});
            }
        }
    }

    void Classify(std::size_t r) {
        Run& run = runs[r];
        const PendingNode& pending = nodes[run.node];
        ClassifyPatches(pending.patches.data() + run.begin, run.end - run.begin, mesh,
                        pending.node->centre, octants[run.node].data() + run.begin, &run.counts);
    }

    // Each node's child lists at their exact sizes.
    void AllocateChildLists(std::size_t n) {
        OctantCounts total{};
        for (const Run& run : runs) {
            if (run.node == n) {
                for (int k = 0; k < 8; ++k) {
                    total[k] += run.counts[k];
                }
            }
        }
        for (int k = 0; k < 8; ++k) {
            childPatches[n][k].resize(total[k]);
        }
    }

    // Turns each run's counts into the places where its patches start in the child lists:
    // the runs of a node come in patch order, so the lists stay ascending.
    void PlaceRuns() {
        std::vector<OctantCounts> placed(nodes.size(), OctantCounts{});
        for (Run& run : runs) {
            OctantCounts start = placed[run.node];
            for (int k = 0; k < 8; ++k) {
                placed[run.node][k] += run.counts[k];
            }
            run.counts = start;
        }
    }

    void Scatter(std::size_t r) {
        const Run& run = runs[r];
        std::array<int*, 8> cursors{};
        for (int k = 0; k < 8; ++k) {
            cursors[k] = childPatches[run.node][k].data() + run.counts[k];
        }
        ScatterPatches(nodes[run.node].patches.data() + run.begin, run.end - run.begin,
                       octants[run.node].data() + run.begin, &cursors);
    }
};

// Splits every node of `level` at once and returns their children, placed, with their
// patches. The nodes keep none of their patches.
std::vector<PendingNode> SplitLevel(const PatchGeometry& mesh, std::vector<PendingNode>& level,
                                    ThreadTeam* team) {
    LevelSplit split(mesh, level);
    auto classify = [&split](std::size_t r) { split.Classify(r); };
    team->Run(split.runs.size(), classify);
    auto allocate = [&split](std::size_t n) { split.AllocateChildLists(n); };
    team->Run(level.size(), allocate);
    split.PlaceRuns();
    auto scatter = [&split](std::size_t r) { split.Scatter(r); };
    team->Run(split.runs.size(), scatter);

    std::vector<PendingNode> children;
    children.reserve(level.size() * 8);
    for (std::size_t n = 0; n < level.size(); ++n) {
        OctreeNode* node = level[n].node;
        node->patchCount = static_cast<int>(level[n].patches.size());
        node->subdivided = true;
        level[n].patches = std::vector<int>();
        for (int k = 0; k < 8; ++k) {
            children.push_back({node->AddChild(k), std::move(split.childPatches[n][k])});
        }
    }
    return children;
}

} // namespace

void BuildInParallel(OctreeNode* root, std::vector<int> patches, const PatchGeometry& mesh,
                     ThreadTeam* team) {
    std::size_t threads = static_cast<std::size_t>(team->Size());
    if (threads <= 1) {
        root->Subdivide(std::move(patches), mesh);
        return;
    }
    std::size_t share = patches.size() / (threads * kSharesPerThread);
    std::vector<PendingNode> pending;
    pending.push_back({root, std::move(patches)});
    std::vector<PendingNode> subtrees;
    while (!pending.empty()) {
        std::vector<PendingNode> level;
        for (PendingNode& node : pending) {
            bool large = node.patches.size() > share && !node.node->IsLeafFor(node.patches.size());
            (large ? level : subtrees).push_back(std::move(node));
        }
        pending = level.empty() ? std::vector<PendingNode>() : SplitLevel(mesh, level, team);
    }
    std::stable_sort(subtrees.begin(), subtrees.end(),
                     [](const PendingNode& a, const PendingNode& b) {
                         return a.patches.size() > b.patches.size();
                     });
    auto build = [&subtrees, &mesh](std::size_t s) {
        subtrees[s].node->Subdivide(std::move(subtrees[s].patches), mesh);
    };
    team->Run(subtrees.size(), build);
}
