#pragma once

#include "app/scene_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

#include <gdal.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// veltra-import seen from the outside: run as a program, its inputs written through GDAL into
// real files, its scene read back through the viewer's own loaders.

struct ToolRun {
    // -1 when the tool did not exit (ended by a signal, or still running at the timeout).
    int exitCode = -1;
    // The signal that ended the tool, 0 when none did.
    int endingSignal = 0;
    std::string out;
    std::string err;
};

// How the tool is started beyond its arguments.
struct ToolLaunch {
    // As an ordinary user ("nobody") when the test runs as root, to whom file modes apply.
    bool unprivileged = false;
    // The largest file the tool may write (ulimit -f), in bytes; 0 for no limit.
    long long fileSizeLimit = 0;
    // Runs in the test with the tool's process id, before the tool starts.
    std::function<void(pid_t)> beforeStart;
    // How long RunImportTool waits for the tool to end before ending it; 0 for a timeout long
    // enough for the largest import of the tests.
    int timeoutMs = 0;
    // "NAME=VALUE" entries added to the tool's environment.
    std::vector<std::string> environment;
    // The words that start the tool in place of the build's veltra-import, before the
    // arguments (the Windows program under Wine: scripts/wine_run.sh and veltra-import.exe).
    std::vector<std::string> program;
};

// veltra-import running in a process group of its own (tests/support/process_group.h), its
// output going to files. The whole group is ended when the tool has, or when the object goes.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& arguments, const ToolLaunch& launch = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t Pid() const { return pid; }
    void Signal(int signal) const;
    // Waits up to `timeoutMs` for the tool to end; the run so far (exit code -1 and no
    // signal when it is still running).
    ToolRun WaitForEnd(int timeoutMs);

private:
    TempFolder logs;
    pid_t pid = -1;
};

// Why veltra-import cannot be run as an ordinary user here ("" when it can): such a run needs a
// temporary folder that user can enter, for the test's inputs and for a copy of the tool when
// the build lies where only root may go (a clone under a mode-700 home).
std::string WhyNoUnprivilegedRun();

// Runs veltra-import with `arguments` (each passed as one word) to its end, killed after
// `launch.timeoutMs` or a generous timeout so that no test can hang on it.
ToolRun RunImportTool(const std::vector<std::string>& arguments, const ToolLaunch& launch = {});

// A number printed in the summary after `label` ("Vertical exaggeration:"), or NaN.
double SummaryNumber(const std::string& summary, const std::string& label);

// A raster to write: values row by row, north row first.
struct RasterContent {
    int width = 0;
    int height = 0;
    GDALDataType type = GDT_Float32;
    std::vector<double> values;
    // Georeferenced when epsg is not 0.
    int epsg = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    bool hasNodata = false;
    double nodata = 0.0;
    // Band b (from 0) holds the values plus 10 b.
    int bands = 1;
    // The first three bands are marked red, green and blue.
    bool rgb = false;
    // The first band has a colour table: `paletteColours` (red, green, blue each), or when
    // there are none 256 entries from blue (0) to red (255).
    bool palette = false;
    std::vector<std::array<short, 3>> paletteColours;
    // The driver's creation options ("TILED=YES", "COMPRESS=DEFLATE", ...): how the samples
    // are stored.
    std::vector<std::string> creationOptions;
};

// A `width` x `height` raster of `type` whose sample (column, row) is `valueAt(column, row)`,
// row 0 the north row.
RasterContent RasterOf(int width, int height, GDALDataType type,
                       const std::function<double(int, int)>& valueAt);

// A Float32 model in UTM zone 32N (EPSG 32632) of `width` x `height` square samples `pixel`
// metres apart: columns `west` to `west` + `width` - 1 and rows from 0 of a grid whose
// north-west corner is at (400000, 6000000), sample (x, z) of that grid `heightAt(x, z)` high.
RasterContent ProjectedModel(int width, int height, double pixel,
                             const std::function<double(int, int)>& heightAt, int west = 0);

// A Float32 model in the EU's Lambert equal-area system (EPSG 3035), whose meridians converge
// visibly across a map away from its central meridian (10 E, at easting 4321000): `width` x
// `height` square samples `pixel` metres apart from the north-west corner (west, north),
// sample (column, row) `heightAt(column, row)` high.
RasterContent LambertModel(int width, int height, double pixel, double west, double north,
                           const std::function<double(int, int)>& heightAt);

// Writes `raster` with the GDAL driver `driver` ("GTiff", "AAIGrid", "PNG", "SRTMHGT", ...).
bool WriteRaster(const std::string& path, const char* driver, const RasterContent& raster);

// A raster's first band as floats, row by row; nodata samples are NaN.
struct Band {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

    float At(int x, int z) const { return values[static_cast<std::size_t>(z) * width + x]; }
    // Bilinear between sample centres (sample k's centre at k); NaN when a corner is nodata.
    float Bilinear(double x, double z) const;
};
bool ReadBand(const std::string& path, Band* band);

// A scene as the viewer sees it: the scene file through the viewer's reader, the heightmap
// through Terrain::LoadMesh and its octree (its samples read by the viewer's own rule for the
// file's name) and the texture through TextureManager::ReadTga.
struct ImportedScene {
    std::string raw;
    int width = 0;
    int height = 0;
    int step = 0;
    std::string texture;
    SceneSettings settings;
    // The world heights of every map sample, as the viewer reads them from the heightmap.
    std::vector<double> heights;
    int patchesAcross = 0;
    int patchesDown = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    int textureChannels = 0;
    // Red first, stored rows in file order: row 0 is the bottom (v = 0).
    std::vector<std::uint8_t> texels;

    int ExtentX() const { return patchesAcross * step; }
    int ExtentZ() const { return patchesDown * step; }
    double HeightAt(int x, int z) const { return heights[static_cast<std::size_t>(z) * width + x]; }
    // The mesh's heights (x 0 to ExtentX, z 0 to ExtentZ), row by row.
    std::vector<double> Covered() const;
};
// False, with the reason in `failure`, when a file is missing or the viewer's loaders refuse it.
bool LoadImportedScene(const std::string& folder, const std::string& name, ImportedScene* scene,
                       std::string* failure);

// The scene file at `path` through the viewer's reader: its five items and its settings; false
// when it cannot be read or does not hold the five.
bool ReadImportedSceneFile(const std::string& path, SceneDescription* scene);

// One model imported twice, as a single map (--single) and as a tiled scene (--tiled), each
// into a temporary folder of its own, with `options` besides.
struct SingleAndTiledImports {
    TempFolder single;
    TempFolder tiled;
    ToolRun singleRun;
    ToolRun tiledRun;

    SingleAndTiledImports(const std::string& input, const std::vector<std::string>& options);
};

// A place on the Earth in degrees of WGS 84.
struct LonLat {
    double longitude = 0.0;
    double latitude = 0.0;
};

// GDAL's own answer for where the source positions (pixel, line: sample i covers i to i + 1)
// of the georeferenced raster at `path` lie: gdaltransform's to WGS 84, one for each position,
// or none when it fails.
std::vector<LonLat> GdalLonLat(const std::string& path,
                               const std::vector<std::array<double, 2>>& positions);

// GDAL's own reading of the raster at `path` at each place: gdallocationinfo -wgs84's values,
// or none when it fails.
std::vector<double> GdalValuesAt(const std::string& path, const std::vector<LonLat>& places);

// The distance in metres between two places on a sphere of the Earth's mean radius.
double GroundDistance(LonLat a, LonLat b);

// The source position (pixel, line) under world position (x, z) of a scene of `extentX` x
// `extentZ` mesh units imported from a north-up raster of `width` x `height` samples: map
// sample k of n covers the source's k / n to (k + 1) / n along each axis.
std::array<double, 2> SourcePosition(double x, double z, int extentX, int extentZ, int width,
                                     int height);

// The part of a source of `width` x `height` samples that an import's map holds: the valid
// data's window that the import's summary names on its "Cropped:" line, else the whole source.
struct HeldWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
HeldWindow HeldWindowOf(const std::string& summary, int width, int height);

// SourcePosition over the held window, in the whole source's pixel and line; with
// `rowsFromSouth` the map's first row is the window's last.
std::array<double, 2> SourcePositionIn(const HeldWindow& window, double x, double z, int extentX,
                                       int extentZ, bool rowsFromSouth);

// Pearson's correlation of two equally long series.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);

// The folder the real sample elevation models were fetched into.
std::string SampleDem(const std::string& name);
