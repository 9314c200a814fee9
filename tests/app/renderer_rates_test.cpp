#include "app/renderer_rates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of a run: a frame of `current` at clock reading `at` (after which the frame timer
// shows `rate` published at `publishedAt`), or an F2 to `current`; then the line the window
// shows at `at` ("" for none).
struct Step {
    bool switched;
    TerrainRenderer current;
    std::uint32_t publishedAt;
    float rate;
    std::uint32_t at;
    std::string line;
};

constexpr TerrainRenderer kDesigned = TerrainRenderer::Designed;
constexpr TerrainRenderer kLod = TerrainRenderer::Lod;

Step Frame(TerrainRenderer current, std::uint32_t publishedAt, float rate, std::uint32_t at,
           std::string line = "") {
    return Step{false, current, publishedAt, rate, at, line};
}

Step F2(TerrainRenderer to, std::uint32_t at, std::string line = "") {
    return Step{true, to, 0, 0.0f, at, line};
}

const char* const kDesignedSlow = "designed renderer: 1 frame a second on this map";
const char* const kLodSlow = "lod renderer: 4 frames a second on this map";

// The rate counted over a whole period that one renderer drew alone is its rate on this map: a
// renderer switched to warns once its first whole period is under 5 frames a second, and at
// once at a later switch to it; the warning stays 5 s from the first frame that shows it, and
// the next F2 takes it away. The timer's first publication and a period that a switch fell in
// are no renderer's rate.
TEST(RendererRates, WarnsOfARendererMeasuredSlowerThanFiveFramesASecondOnThisMap) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"slow once switched to",
         {Frame(kDesigned, 0, 1, 0), Frame(kDesigned, 1100, 60, 1100), F2(kLod, 1200),
          Frame(kLod, 2200, 30, 2200), Frame(kLod, 3300, 4, 3300, kLodSlow),
          Frame(kLod, 3300, 4, 8299, kLodSlow), Frame(kLod, 3300, 4, 8300)}},
        {"fast enough",
         {Frame(kDesigned, 0, 1, 0), F2(kLod, 100), Frame(kLod, 1100, 9, 1100),
          Frame(kLod, 2200, 5, 2200), Frame(kLod, 3300, 4.9f, 3300)}},
        {"the first publication", {F2(kLod, 0), Frame(kLod, 0, 1, 0), Frame(kLod, 0, 1, 900)}},
        {"a period the switch fell in",
         {Frame(kDesigned, 0, 1, 0), F2(kLod, 500), Frame(kLod, 1100, 2, 1100)}},
        {"switched back to a slow one",
         {Frame(kDesigned, 0, 1, 0), Frame(kDesigned, 1100, 1, 1100), F2(kLod, 1200),
          Frame(kLod, 2300, 40, 2300), F2(kDesigned, 2400, kDesignedSlow),
          Frame(kDesigned, 3500, 60, 3500, kDesignedSlow), F2(kLod, 3600)}},
        {"the designed renderer it started with",
         {Frame(kDesigned, 0, 1, 0), Frame(kDesigned, 1100, 1, 1100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RendererRates rates;
        FrameTimer timer;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            if (step.switched) {
                rates.NoteSwitch(step.current);
            } else {
                timer.lastPublishTime = step.publishedAt;
                timer.framesPerSecond = step.rate;
                rates.NoteFrame(timer, step.current);
            }
            char line[64] = "";
            bool shown = rates.WarningLine(step.at, line, sizeof line);
            EXPECT_EQ(shown, !step.line.empty());
            EXPECT_EQ(std::string(line), step.line);
        }
    }
}

} // namespace
