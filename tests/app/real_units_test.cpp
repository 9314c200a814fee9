#include "app/app_context.h"
#include "app/configuration.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/map_marks.h"
#include "app/position_line.h"
#include "app/tiled_scene.h"
#include "app/win_main.h"
#include "media/overlay.h"
#include "platform/gl.h"
#include "platform/scripted/platform_script.h"
#include "terrain/terrain.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"
#include "tests/tools/import/import_fixtures.h"
#include "view/angles.h"
#include "view/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The F3 line of a scene with a real-world frame, as the viewer shows it after a start-up on
// the scripted platform, against GDAL's own answers for the models the scenes were imported
// from: gdaltransform for the place, gdallocationinfo for the elevation.

namespace {

double Hills(int column, int row) {
    return 400.0 + 300.0 * std::sin(column / 23.0) * std::cos(row / 17.0);
}

// 100 x 75 km of UTM zone 32N at 250 m.
std::string WideUtmModel(const TempFolder& folder) {
    std::string path = folder.File("wide.tif");
    return WriteRaster(path, "GTiff", ProjectedModel(400, 300, 250.0, Hills)) ? path : "";
}

// The EU's Lambert equal-area (EPSG 3035) some 700 km east of its central meridian, where true
// north turns away from the grid's by several degrees.
std::string TurnedLambertModel(const TempFolder& folder) {
    std::string path = folder.File("lambert.tif");
    return WriteRaster(path, "GTiff", LambertModel(240, 160, 200.0, 5000000.0, 3300000.0, Hills))
               ? path
               : "";
}

// The initial compass bearing in degrees from `from` towards `to` on the sphere.
double Bearing(LonLat from, LonLat to) {
    double lat1 = Radians(from.latitude);
    double lat2 = Radians(to.latitude);
    double dLon = Radians(to.longitude - from.longitude);
    double bearing = Degrees(std::atan2(std::sin(dLon) * std::cos(lat2),
                                        std::cos(lat1) * std::sin(lat2) -
                                            std::sin(lat1) * std::cos(lat2) * std::cos(dLon)));
    return std::fmod(bearing + 360.0, 360.0);
}

double AngleApart(double a, double b) {
    double apart = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
    return apart;
}

struct UnitsCase {
    const char* name;
    std::function<std::string(const TempFolder&)> source;
    // Imported as a tiled scene, whose heights F3 reads from the tiled renderer's tiles.
    bool tiled = false;
};

void PrintTo(const UnitsCase& c, std::ostream* out) {
    *out << c.name;
}

// The viewer started on the scripted platform on map.scene in `folder` (an import's), as
// veltra map.scene starts there; gives what start-up wrote on standard error.
std::vector<std::string> StartOnTheScene(const std::string& folder) {
    ResetPlatformScript();
    ResetAppGlobals();
    InWorkingFolder work(folder);
    CapturedDiagnostics diagnostics;
    PlatformWindow* window = OpenConfiguredWindow();
    EXPECT_NE(window, nullptr);
    static char name[] = "map.scene";
    sceneFilePath = name;
    PrepareScene(window);
    return diagnostics.Lines();
}

// Each test ends the viewer it started; the parameter: the scene is a tiled one.
class RealUnits : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override {
        sceneFilePath = nullptr;
        StopTiledScene(&appContext.renderers.tiled);
        ShutDown();
    }
};

class FrameLines : public ::testing::TestWithParam<UnitsCase> {
protected:
    void TearDown() override {
        sceneFilePath = nullptr;
        StopTiledScene(&appContext.renderers.tiled);
        ShutDown();
    }
};

// What F3 shows at a place of the map, read back from its lines.
struct Shown {
    LonLat place;
    int heading = -1;
    double elevation = NAN;
    double above = NAN;
};

// F3 at (x, z), `aboveGround` drawn units above the ground drawn at the vertical exaggeration
// `factor`.
Shown ShownAt(float x, float z, float aboveGround, float factor = 1.0f) {
    Camera& camera = appContext.camera;
    float ground = 0.0f;
    EXPECT_TRUE(terrain.HeightAt(x, z, &ground));
    float eye = ground * factor + aboveGround;
    // Looking along -z, the map's north, and a little down.
    camera.Place(x, eye, z, x, eye - 1.0f, z - 10.0f, 0.0f, 1.0f, 0.0f);
    char geography[64];
    char metres[64];
    FormatFrameLines(camera, MeasureWhereabouts(camera, terrain, factor), appContext.settings.frame,
                     geography, metres, sizeof geography);
    Shown shown;
    EXPECT_EQ(std::sscanf(geography, "lat %lf lon %lf heading %d", &shown.place.latitude,
                          &shown.place.longitude, &shown.heading),
              3)
        << geography;
    EXPECT_EQ(
        std::sscanf(metres, "elevation %lf m above ground %lf m", &shown.elevation, &shown.above),
        2)
        << metres;
    return shown;
}

// The world extent of the terrain of the scene an import wrote as map.scene in `folder`: the
// single map's mesh, or the whole grid of a tiled scene.
bool ExtentOf(const std::string& folder, bool tiled, int* extentX, int* extentZ) {
    if (!tiled) {
        ImportedScene scene;
        std::string failure;
        bool loaded = LoadImportedScene(folder, "map", &scene, &failure);
        EXPECT_TRUE(loaded) << failure;
        *extentX = scene.ExtentX();
        *extentZ = scene.ExtentZ();
        return loaded;
    }
    SceneDescription scene;
    bool read = ReadImportedSceneFile(folder + "/map.scene", &scene);
    *extentX = scene.width - 1;
    *extentZ = scene.height - 1;
    return read;
}

// Over a georeferenced model's scene, single or tiled, F3 gives the latitude and longitude
// within half a ground sample of where GDAL puts the source position under the camera, the
// heading from true north within a degree of the bearing GDAL's places give (north turns from
// the map's -z in the Lambert model), the elevation that gdallocationinfo reads there and the
// height above it in metres.
TEST_P(FrameLines, ShowWhereGdalPutsThePlaceAndItsElevation) {
    TempFolder folder;
    std::string source = GetParam().source(folder);
    ASSERT_FALSE(source.empty());
    std::vector<std::string> arguments = {source, "--output", folder.Path(), "--name", "map"};
    if (GetParam().tiled) {
        arguments.push_back("--tiled");
    }
    ToolRun run = RunImportTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int extentX = 0;
    int extentZ = 0;
    ASSERT_TRUE(ExtentOf(folder.Path(), GetParam().tiled, &extentX, &extentZ));
    Band band;
    ASSERT_TRUE(ReadBand(source, &band));
    HeldWindow held = HeldWindowOf(run.out, band.width, band.height);

    std::vector<std::string> diagnostics = StartOnTheScene(folder.Path());
    // A tiled scene's heights are those of the tiles its renderer has made meshes of, in the
    // first frame at the latest.
    DrawFrame();
    const RealWorldFrame& frame = appContext.settings.frame;
    ASSERT_TRUE(frame.HasGeography() && frame.HasHeight() && frame.HasGround());
    double halfSample = 0.5 * std::max(frame.groundX, frame.groundZ);

    // Between the control points and on map samples, from corner to corner.
    struct Place {
        std::array<double, 2> at;
        Shown shown;
    };
    std::vector<Place> places;
    std::vector<std::array<double, 2>> positions;
    const double shares[] = {0.0, 0.137, 0.3, 0.41, 0.5, 0.62, 0.77, 0.861, 1.0};
    for (double acrossShare : shares) {
        for (double downShare : shares) {
            float x = static_cast<float>(std::round(acrossShare * extentX));
            float z = static_cast<float>(std::round(downShare * extentZ));
            Place place{SourcePositionIn(held, x, z, extentX, extentZ, false),
                        ShownAt(x, z, 10.0f)};
            places.push_back(place);
            positions.push_back(place.at);
            positions.push_back({place.at[0], place.at[1] - 1.0});
        }
    }
    std::vector<LonLat> gdal = GdalLonLat(source, positions);
    ASSERT_EQ(gdal.size(), positions.size());
    std::vector<LonLat> shownPlaces;
    for (const Place& place : places) {
        shownPlaces.push_back(place.shown.place);
    }
    std::vector<double> values = GdalValuesAt(source, shownPlaces);
    ASSERT_EQ(values.size(), places.size());
    int elevationsChecked = 0;
    for (std::size_t index = 0; index < places.size(); ++index) {
        const Shown& shown = places[index].shown;
        const std::array<double, 2>& at = places[index].at;
        SCOPED_TRACE("source " + std::to_string(at[0]) + ", " + std::to_string(at[1]));
        EXPECT_LT(GroundDistance(gdal[2 * index], shown.place), halfSample);
        EXPECT_LE(AngleApart(shown.heading, Bearing(gdal[2 * index], gdal[2 * index + 1])), 1.0);
        EXPECT_NEAR(shown.above, 10.0 * frame.heightScale, 0.5 + 1e-3 * frame.heightScale);
        // On a map sample the mesh gives the sample's height, the source's own at this
        // resolution; the sample lies within a source sample of the place. Where the source
        // has nodata around it the height is filled, not the source's.
        int column = std::clamp(static_cast<int>(at[0]), 1, band.width - 2);
        int row = std::clamp(static_cast<int>(at[1]), 1, band.height - 2);
        double lowest = HUGE_VAL;
        double highest = -HUGE_VAL;
        bool valid = true;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                double height = band.At(column + dx, row + dz);
                valid = valid && !std::isnan(height);
                lowest = std::min(lowest, height);
                highest = std::max(highest, height);
            }
        }
        if (valid) {
            ++elevationsChecked;
            // The line shows whole metres.
            EXPECT_LE(std::fabs(shown.elevation - values[index]), highest - lowest + 0.5);
        }
    }
    EXPECT_GE(elevationsChecked, 20);
    // At a vertical exaggeration of 2 the same ground keeps its elevation, and 10 units drawn
    // above it are half as many metres.
    float middleX = std::round(0.5f * extentX);
    float middleZ = std::round(0.5f * extentZ);
    Shown stretched = ShownAt(middleX, middleZ, 10.0f, 2.0f);
    Shown plain = ShownAt(middleX, middleZ, 10.0f);
    EXPECT_EQ(stretched.elevation, plain.elevation);
    EXPECT_NEAR(stretched.above, 5.0 * frame.heightScale, 0.5 + 1e-3 * frame.heightScale);
    EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
}

INSTANTIATE_TEST_SUITE_P(
    Models, FrameLines,
    ::testing::Values(
        UnitsCase{"olinda", [](const TempFolder&) { return SampleDem("olinda_dem_utm25s.tif"); }},
        UnitsCase{"elev", [](const TempFolder&) { return SampleDem("elev.tif"); }},
        UnitsCase{"wideUtm", WideUtmModel}, UnitsCase{"turnedLambert", TurnedLambertModel},
        UnitsCase{"olindaTiled",
                  [](const TempFolder&) { return SampleDem("olinda_dem_utm25s.tif"); }, true},
        UnitsCase{"wideUtmTiled", WideUtmModel, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the world point `point` lies in the 800 x 600 overlay, through the real GL projection
// of the camera's view.
std::array<double, 2> OnTheOverlay(const Vector3& point) {
    glLoadIdentity();
    appContext.camera.ApplyView();
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    EXPECT_EQ(gluProject(point.x, point.y, point.z, modelview, projection, viewport, &x, &y, &z),
              GL_TRUE);
    return {x * kOverlayWidth / viewport[2], y * kOverlayHeight / viewport[3]};
}

// At an imported scene's start view the scale bar is a round number of metres (1, 2 or 5 times
// a power of ten) whose length is what the real projection makes of that many metres across
// the screen where the view's centre meets the ground's level: a ruler laid there from the
// centre to the right spans the bar's length within 2%. Looking up, there is no bar. The same
// in a tiled scene, over its tiles' ground.
TEST_P(RealUnits, TheScaleBarSpansItsMetresWhereTheViewMeetsTheGround) {
    TempFolder folder;
    ToolRun run = RunImportTool({SampleDem("olinda_dem_utm25s.tif"), "--output", folder.Path(),
                                 "--name", "map", GetParam() ? "--tiled" : "--single"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> diagnostics = StartOnTheScene(folder.Path());
    DrawFrame();
    EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
    const RealWorldFrame& frame = appContext.settings.frame;
    ASSERT_TRUE(frame.HasGround());
    const Camera& camera = appContext.camera;
    ScaleBar bar;
    ASSERT_TRUE(MeasureScaleBar(camera, terrain, 1.0f, frame, appContext.settings.fieldOfView,
                                static_cast<float>(appContext.viewDepth), &bar));
    double power = std::pow(10.0, std::floor(std::log10(bar.metres)));
    double leading = bar.metres / power;
    EXPECT_TRUE(std::fabs(leading - 1.0) < 1e-9 || std::fabs(leading - 2.0) < 1e-9 ||
                std::fabs(leading - 5.0) < 1e-9)
        << bar.metres;
    EXPECT_LE(bar.length, kLongestScaleBar);
    EXPECT_GT(bar.length, kLongestScaleBar / 2.5f);

    float ground = 0.0f;
    ASSERT_TRUE(terrain.HeightAt(camera.position.x, camera.position.z, &ground));
    Vector3 look = camera.view - camera.position;
    float reach = (camera.position.y - ground) / -look.y;
    Vector3 centre(camera.position.x + look.x * reach, ground, camera.position.z + look.z * reach);
    // The screen's right across the ground, and the world units of the bar's metres along it.
    double rightX = -look.z;
    double rightZ = look.x;
    double across = std::hypot(rightX, rightZ);
    double units = bar.metres / frame.GroundAlong(rightX, rightZ);
    Vector3 end(centre.x + static_cast<float>(rightX / across * units), centre.y,
                centre.z + static_cast<float>(rightZ / across * units));
    std::array<double, 2> from = OnTheOverlay(centre);
    std::array<double, 2> to = OnTheOverlay(end);
    EXPECT_NEAR(std::hypot(to[0] - from[0], to[1] - from[1]), bar.length, 0.02 * bar.length);

    appContext.camera.Place(camera.position.x, camera.position.y, camera.position.z,
                            camera.position.x, camera.position.y + 1.0f, camera.position.z - 10.0f,
                            0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(MeasureScaleBar(camera, terrain, 1.0f, frame, appContext.settings.fieldOfView,
                                 static_cast<float>(appContext.viewDepth), &bar));
}

INSTANTIATE_TEST_SUITE_P(Scenes, RealUnits, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tiled" : "single"; });

} // namespace
