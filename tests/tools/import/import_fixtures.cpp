/*
 * Runs the import tool as a child process, builds the rasters it is fed, and reads back its scenes
 * and rasters for comparison. A ToolProcess holds its child at a pipe until the caller's hook has
 * run, sends its output to log files, and hands back exit state and text through WaitForEnd;
 * RunImportTool wraps that in one call. Raster builders fill a RasterContent that WriteRaster
 * turns into a file through GDAL. LoadImportedScene passes the results through the viewer's own
 * loaders, while the position helpers map scene samples to source pixels, so that heights can be
 * checked against GDAL's command line tools.
 */
#include "tests/tools/import/import_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"

#include "media/texture_manager.h"
#include "terrain/heightmap_format.h"
#include "terrain/terrain.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

#include <fcntl.h>
#include <grp.h>
#include <ogr_srs_api.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Long enough for the largest import of the tests on a busy machine.
constexpr int kToolTimeoutMs = 300000;
// Serves as both user and group id when a test run by root gives up its rights.
constexpr uid_t kNobody = 65534;

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void StartTool(char* const* argv, char* const* environment, const ToolLaunch& launch,
                            int startPipe, const char* outPath, const char* errPath) {
    // The parent writes nothing to this pipe; closing its end makes read return 0, and that
    // end-of-file is the start mark. An interrupted read is repeated, or a stray signal would
    // start the tool early.
    char go;
    while (read(startPipe, &go, 1) < 0 && errno == EINTR) {
    }
    // Opened before the change of user below, so the log folder needs no write permission for the
    // ordinary user; the open descriptors stay usable after setuid and exec.
    int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    // The signals the tool handles reach it with their default actions, whatever the test
    // runner holds off or ignores.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // exec resets handled signals to their defaults by itself but leaves ignored ones ignored, so
    // these four are reset by hand.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(signal, &byDefault, nullptr);
    }
    // Soft and hard limit are equal. A write past the limit raises SIGXFSZ, whose default action
    // ends the process. The limit holds for each file the tool writes, the two logs included.
    if (launch.fileSizeLimit > 0) {
        rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit),
                     static_cast<rlim_t>(launch.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The user id goes last because setgroups and setgid need root's rights, which setuid gives
    // away for good. Exit code 126 marks a failed change of user, 127 a failed exec. A test not
    // run by root skips this step and starts the tool as its own user.
    if (launch.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(126);
    }
    execve(argv[0], argv, environment);
    _exit(127);
}

// True when every user may enter each folder on the way to `path` and `path` itself.
bool ReachableByAnyone(const std::filesystem::path& path) {
    // For /tmp/a/tool the loop checks /, /tmp, /tmp/a and then the tool itself. The same
    // permission bit means "may enter" on a folder and "may run" on a file, so one test serves
    // both. If absolute() fails, its empty path gives the loop nothing to check and the error
    // decides the result.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    std::filesystem::path step;
    for (const std::filesystem::path& part : full) {
        step /= part;
        struct stat status {};
        if (stat(step.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return !error;
}

// The tool that an ordinary user can start: the build's own where that user can reach it,
// otherwise a copy in a temporary folder kept for the test program's life ("" when none can be
// made). The copy finds no viewer files beside it, which runs that fail early never need.
const std::string& ToolForAnyUser() {
    // Both statics are set up once, on the first call, so later calls return the same path without
    // copying again.
    static TempFolder copies;
    static const std::string tool = [] {
        if (ReachableByAnyone(VELTRA_IMPORT_PATH)) {
            return std::string(VELTRA_IMPORT_PATH);
        }
        std::string copy = copies.File("veltra-import");
        std::error_code error;
        std::filesystem::copy_file(VELTRA_IMPORT_PATH, copy, error);
        // Opening up the folder and the copy is not enough when a folder above them is closed to
        // others, so the whole path is checked again.
        bool usable = !error && chmod(copies.Path().c_str(), 0755) == 0 &&
                      chmod(copy.c_str(), 0755) == 0 && ReachableByAnyone(copy);
        return usable ? copy : std::string();
    }();
    return tool;
}

} // namespace

// Returns the reason a test must skip its unprivileged run, or "" when it can go ahead. A test
// program not run by root is already an ordinary user and passes at once. Under root the call may
// make the tool's copy, which later launches then reuse.
std::string WhyNoUnprivilegedRun() {
    if (geteuid() != 0) {
        return "";
    }
    std::error_code error;
    std::string temporary = std::filesystem::temp_directory_path(error).string();
    if (error || !ReachableByAnyone(temporary)) {
        return "an ordinary user cannot enter the temporary folder " + temporary;
    }
    if (ToolForAnyUser().empty()) {
        return "no copy of veltra-import that an ordinary user can start could be made in " +
               temporary;
    }
    return "";
}

// Everything that allocates memory, the argument and environment lists and the log paths, is
// prepared before the fork, because the child may make only async-signal-safe calls before exec.
ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const ToolLaunch& launch) {
    bool switchesUser = launch.unprivileged && geteuid() == 0;
    // A program given by the launch replaces the import tool and may bring leading arguments of
    // its own; the test's arguments follow them.
    std::vector<std::string> words = launch.program;
    if (words.empty()) {
        words.push_back(switchesUser ? ToolForAnyUser() : VELTRA_IMPORT_PATH);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must not grow or change from here on. The
    // same holds for settings and environment below.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings = launch.environment;
    // The added entries replace the test's own of the same name: a program that reads the last
    // of two (Wine, making a Windows program's environment) must see the test's value too.
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    auto isAdded = [&settings](const char* entry) {
        for (const std::string& setting : settings) {
            // The compared length includes the '=', so an added "PATH=/x" replaces the inherited
            // "PATH=..." but leaves "PATHEXT=..." alone.
            std::size_t name = setting.find('=') + 1;
            if (std::strncmp(entry, setting.c_str(), name) == 0) {
                return true;
            }
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isAdded(*entry)) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(nullptr);
    std::string outPath = logs.File("out");
    std::string errPath = logs.File("err");
    int startPipe[2];
    if (pipe(startPipe) != 0) {
        return;
    }
    pid = ForkInOwnGroup();
    if (pid == 0) {
        // The child must drop its own copy of the write end, or the read in StartTool would never
        // see end-of-file.
        close(startPipe[1]);
        StartTool(argv.data(), environment.data(), launch, startPipe[0], outPath.c_str(),
                  errPath.c_str());
    }
    close(startPipe[0]);
    // The child is still waiting on the pipe, so whatever the hook does with this pid is done
    // before the tool's first instruction runs.
    if (pid > 0 && launch.beforeStart) {
        launch.beforeStart(pid);
    }
    // Lets the child go on to exec.
    close(startPipe[1]);
}

// Ends a tool that is still running, for example after a timed-out wait. WaitForEnd sets pid to -1
// once the tool has ended, so a finished one is not touched again.
ToolProcess::~ToolProcess() {
    if (pid > 0) {
        EndProcessGroup(pid);
    }
}

// Reaches the tool's process alone, not its group. The check on pid matters because kill with -1
// would signal every process this user may signal.
void ToolProcess::Signal(int signal) const {
    if (pid > 0) {
        kill(pid, signal);
    }
}

// When no end is seen in time, pid stays set so that the destructor can still end the group, and
// the logs are returned with what they hold so far. A tool ended by a signal reports exit code -1
// and the signal's number.
ToolRun ToolProcess::WaitForEnd(int timeoutMs) {
    ToolRun run;
    std::optional<ProgramEnd> end = pid > 0 ? ::WaitForEnd(pid, timeoutMs) : std::nullopt;
    // The group is ended before the logs are read, so leftover processes are not still adding to
    // them.
    if (end) {
        // Anything the tool left in its group goes with it.
        EndProcessGroup(pid);
        pid = -1;
        run.exitCode = end->signal == 0 ? end->exitCode : -1;
        run.endingSignal = end->signal;
    }
    run.out = FileContents(logs.File("out"));
    run.err = FileContents(logs.File("err"));
    return run;
}

// A timeout of zero or less in the launch means the default of five minutes. A tool that outlasts
// it is ended by the destructor on return.
ToolRun RunImportTool(const std::vector<std::string>& arguments, const ToolLaunch& launch) {
    ToolProcess tool(arguments, launch);
    return tool.WaitForEnd(launch.timeoutMs > 0 ? launch.timeoutMs : kToolTimeoutMs);
}

// Reads the number after the first occurrence of the label: "Step: 2.5 m" with the label "Step:"
// gives 2.5. A missing label gives NAN, which equals nothing, but a label followed by no number
// gives 0.
double SummaryNumber(const std::string& summary, const std::string& label) {
    std::size_t at = summary.find(label);
    if (at == std::string::npos) {
        return NAN;
    }
    return std::strtod(summary.c_str() + at + label.size(), nullptr);
}

// Values are stored row by row from row 0, so the one for (column, row) lies at row * width +
// column.
RasterContent RasterOf(int width, int height, GDALDataType type,
                       const std::function<double(int, int)>& valueAt) {
    RasterContent raster;
    raster.width = width;
    raster.height = height;
    raster.type = type;
    raster.values.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            raster.values.push_back(valueAt(column, row));
        }
    }
    return raster;
}

// The west argument shifts both the georeference and the columns asked of heightAt, so
// neighbouring pieces cut from one height function line up. With 30 m pixels and west 100, the
// left edge lies at 403000 and column 0 takes heightAt(100, row).
RasterContent ProjectedModel(int width, int height, double pixel,
                             const std::function<double(int, int)>& heightAt, int west) {
    RasterContent raster = RasterOf(width, height, GDT_Float32, [&](int column, int row) {
        return heightAt(west + column, row);
    });
    raster.epsg = 32632;
    double transform[6] = {400000.0 + pixel * west, pixel, 0.0, 6000000.0, 0.0, -pixel};
    std::copy(transform, transform + 6, raster.geoTransform);
    return raster;
}

// Here west and north are the projected coordinates of the raster's outer upper left corner, and
// heightAt receives the raster's own columns, unshifted. The negative pixel height makes rows run
// southward.
RasterContent LambertModel(int width, int height, double pixel, double west, double north,
                           const std::function<double(int, int)>& heightAt) {
    RasterContent raster = RasterOf(width, height, GDT_Float32, heightAt);
    raster.epsg = 3035;
    double transform[6] = {west, pixel, 0.0, north, 0.0, -pixel};
    std::copy(transform, transform + 6, raster.geoTransform);
    return raster;
}

// Builds the raster in memory first and then copies it to the wanted format, since many GDAL
// drivers can only write by copying a finished dataset.
bool WriteRaster(const std::string& path, const char* driver, const RasterContent& raster) {
    GDALAllRegister();
    GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", raster.width, raster.height,
                                     raster.bands, raster.type, nullptr);
    if (memory == nullptr) {
        return false;
    }
    bool written = true;
    const GDALColorInterp colours[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    for (int index = 0; index < raster.bands; ++index) {
        GDALRasterBandH band = GDALGetRasterBand(memory, index + 1);
        std::vector<double> values(raster.values);
        for (double& value : values) {
            // Makes the bands distinguishable: a value of 5 is written as 5, 15 and 25 in the
            // first three. GDAL converts the doubles to the raster's type on writing.
            value += 10.0 * index;
        }
        written = written &&
                  GDALRasterIO(band, GF_Write, 0, 0, raster.width, raster.height, values.data(),
                               raster.width, raster.height, GDT_Float64, 0, 0) == CE_None;
        if (raster.hasNodata) {
            GDALSetRasterNoDataValue(band, raster.nodata);
        }
        if (raster.rgb && index < 3) {
            GDALSetRasterColorInterpretation(band, colours[index]);
        }
    }
    if (raster.palette) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        // Without colours from the caller, entry i becomes (i, 0, 255 - i), so each of the 256
        // indices has a colour of its own.
        for (int entry = 0; entry < 256 && raster.paletteColours.empty(); ++entry) {
            GDALColorEntry colour = {static_cast<short>(entry), 0, static_cast<short>(255 - entry),
                                     255};
            GDALSetColorEntry(table, entry, &colour);
        }
        for (std::size_t entry = 0; entry < raster.paletteColours.size(); ++entry) {
            const std::array<short, 3>& rgb = raster.paletteColours[entry];
            GDALColorEntry colour = {rgb[0], rgb[1], rgb[2], 255};
            GDALSetColorEntry(table, static_cast<int>(entry), &colour);
        }
        GDALSetRasterColorTable(GDALGetRasterBand(memory, 1), table);
        GDALDestroyColorTable(table);
    }
    // An epsg of 0 leaves out the geotransform as well as the reference system, giving a raster
    // with no georeference at all.
    if (raster.epsg != 0) {
        OGRSpatialReferenceH reference = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(reference, raster.epsg);
        // Keeps x as easting or longitude. EPSG definitions of geographic systems put latitude
        // first, which would otherwise swap the axes.
        OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
        GDALSetSpatialRef(memory, reference);
        OSRDestroySpatialReference(reference);
        GDALSetGeoTransform(memory, const_cast<double*>(raster.geoTransform));
    }
    std::vector<char*> options;
    for (const std::string& option : raster.creationOptions) {
        options.push_back(const_cast<char*>(option.c_str()));
    }
    options.push_back(nullptr);
    // The FALSE turns off strict copying, so a driver may adapt what its format cannot hold
    // exactly instead of refusing it.
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), memory, FALSE,
                                       options.data(), nullptr, nullptr);
    GDALClose(memory);
    if (copy == nullptr) {
        return false;
    }
    // Closing flushes the dataset, so the file is complete only from here on.
    GDALClose(copy);
    // Side files (.aux.xml, .prj) stay: they are part of what some formats are.
    return written;
}

// Coordinates count samples, whole numbers falling on sample centres, and are clamped to the
// raster. At the far edge both neighbours are the same sample: in a width of 4, x = 3 gives x0 =
// x1 = 3 and tx = 0. A NAN among the four samples makes the result NAN even where its weight is
// zero.
float Band::Bilinear(double x, double z) const {
    x = std::fmax(0.0, std::fmin(x, width - 1.0));
    z = std::fmax(0.0, std::fmin(z, height - 1.0));
    int x0 = std::min(static_cast<int>(x), width - 1);
    int z0 = std::min(static_cast<int>(z), height - 1);
    int x1 = std::min(x0 + 1, width - 1);
    int z1 = std::min(z0 + 1, height - 1);
    double tx = x - x0;
    double tz = z - z0;
    double north = At(x0, z0) + (At(x1, z0) - At(x0, z0)) * tx;
    double south = At(x0, z1) + (At(x1, z1) - At(x0, z1)) * tx;
    return static_cast<float>(north + (south - north) * tz);
}

// Reads the first band as floats with nodata turned into NAN. A file that cannot be opened leaves
// the band untouched; a failed read has already resized it.
bool ReadBand(const std::string& path, Band* band) {
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        return false;
    }
    GDALRasterBandH raster = GDALGetRasterBand(dataset, 1);
    band->width = GDALGetRasterXSize(dataset);
    band->height = GDALGetRasterYSize(dataset);
    band->values.resize(static_cast<std::size_t>(band->width) * band->height);
    GDALGetGeoTransform(dataset, band->geoTransform);
    bool read = GDALRasterIO(raster, GF_Read, 0, 0, band->width, band->height, band->values.data(),
                             band->width, band->height, GDT_Float32, 0, 0) == CE_None;
    int hasNodata = 0;
    double nodata = GDALGetRasterNoDataValue(raster, &hasNodata);
    for (float& value : band->values) {
        // The values were narrowed to float on reading, so nodata must be narrowed too: a nodata
        // of 0.1 as a double would match none of them.
        if (hasNodata != 0 && value == static_cast<float>(nodata)) {
            value = NAN;
        }
    }
    GDALClose(dataset);
    return read;
}

// Both extents are inclusive, so the result holds (ExtentX + 1) * (ExtentZ + 1) heights, row by
// row.
std::vector<double> ImportedScene::Covered() const {
    std::vector<double> covered;
    for (int z = 0; z <= ExtentZ(); ++z) {
        for (int x = 0; x <= ExtentX(); ++x) {
            covered.push_back(HeightAt(x, z));
        }
    }
    return covered;
}

bool ReadImportedSceneFile(const std::string& path, SceneDescription* scene) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    int items = ReadSceneFile(file, path.c_str(), scene, nullptr);
    std::fclose(file);
    // Fewer than five items read counts as failure, though the description may already be partly
    // filled.
    return items == 5;
}

SingleAndTiledImports::SingleAndTiledImports(const std::string& input,
                                             const std::vector<std::string>& options) {
    // Runs the same input and options twice, each into its own folder. Neither result is judged
    // here; callers check singleRun and tiledRun.
    for (TempFolder* folder : {&single, &tiled}) {
        std::vector<std::string> arguments = {input, folder == &single ? "--single" : "--tiled",
                                              "--output", folder->Path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        (folder == &single ? singleRun : tiledRun) = RunImportTool(arguments);
    }
}

// Checks the scene in the order the viewer depends on it: scene file, mesh, raw heights, texture.
// The failure text is set only when the result is false, and the scene may then be partly filled.
bool LoadImportedScene(const std::string& folder, const std::string& name, ImportedScene* scene,
                       std::string* failure) {
    std::string scenePath = folder + "/" + name + ".scene";
    SceneDescription description;
    if (!ReadImportedSceneFile(scenePath, &description)) {
        *failure = "no scene file of five items at " + scenePath;
        return false;
    }
    scene->raw = description.heightmapFile;
    scene->width = description.width;
    scene->height = description.height;
    scene->step = description.step;
    scene->texture = description.textureFile;
    scene->settings = description.settings;
    std::string rawPath = folder + "/" + scene->raw;
    // This terrain exists only to prove that the viewer can load the heightmap and to yield its
    // patch counts; the heights are decoded separately below.
    Terrain terrain;
    if (!terrain.LoadMesh(rawPath.c_str(), scene->width, scene->height, scene->step) ||
        !terrain.BuildOctreeDrawing() || terrain.root == nullptr) {
        *failure = "the viewer's heightmap loader built no mesh from " + rawPath;
        return false;
    }
    scene->patchesAcross = terrain.patchesAcross;
    scene->patchesDown = terrain.patchesDown;
    std::string bytes = FileContents(rawPath);
    int sampleBytes = HeightmapSampleBytes(scene->raw);
    std::size_t samples = static_cast<std::size_t>(scene->width) * scene->height;
    // The size must match exactly before decoding, which indexes the bytes by sample. For 513 x
    // 513 samples of 2 bytes that is 526338 bytes.
    if (bytes.size() != samples * sampleBytes) {
        *failure = rawPath + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                   std::to_string(samples * sampleBytes);
        return false;
    }
    scene->heights.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        scene->heights[i] = HeightmapSampleHeight(
            reinterpret_cast<const unsigned char*>(bytes.data()), i, sampleBytes);
    }
    std::string texturePath = folder + "/" + scene->texture;
    std::unique_ptr<unsigned char[]> texels = TextureManager::ReadTga(
        texturePath.c_str(), &scene->textureWidth, &scene->textureHeight, &scene->textureChannels);
    if (texels == nullptr) {
        *failure = "TextureManager::ReadTga refused " + texturePath;
        return false;
    }
    scene->texels.assign(texels.get(),
                         texels.get() + static_cast<std::size_t>(scene->textureWidth) *
                                            scene->textureHeight * scene->textureChannels);
    return true;
}

namespace {

// The lines a GDAL tool prints for `command` (the tool and its arguments) given one pair of
// numbers a line on its standard input, or none when it fails.
std::vector<std::string> GdalLinesFor(const std::string& command,
                                      const std::vector<std::array<double, 2>>& pairs) {
    TempFolder folder;
    std::string input;
    for (const std::array<double, 2>& pair : pairs) {
        char line[96];
        // Seventeen significant digits bring each double back exactly when the tool parses it.
        std::snprintf(line, sizeof line, "%.17g %.17g\n", pair[0], pair[1]);
        input += line;
    }
    CommandResult run = RunShell(command + " < " + Quoted(folder.Write("input.txt", input)));
    std::vector<std::string> lines = LinesOf(run.output);
    // Demands one line per pair, so that callers can match answer n to question n.
    return run.exitCode == 0 && lines.size() == pairs.size() ? lines : std::vector<std::string>{};
}

} // namespace

// Positions are pixel and line in the raster, which gdaltransform assumes when given a source
// file. Its output carries a third number, the height, which the scan leaves unread. One
// unreadable line empties the whole result, so places never shift against positions.
std::vector<LonLat> GdalLonLat(const std::string& path,
                               const std::vector<std::array<double, 2>>& positions) {
    std::vector<LonLat> places;
    for (const std::string& line :
         GdalLinesFor("gdaltransform -t_srs EPSG:4326 " + Quoted(path), positions)) {
        LonLat place;
        if (std::sscanf(line.c_str(), "%lf %lf", &place.longitude, &place.latitude) == 2) {
            places.push_back(place);
        }
    }
    return places.size() == positions.size() ? places : std::vector<LonLat>{};
}

std::vector<double> GdalValuesAt(const std::string& path, const std::vector<LonLat>& places) {
    std::vector<std::array<double, 2>> pairs;
    for (const LonLat& place : places) {
        pairs.push_back({place.longitude, place.latitude});
    }
    std::vector<double> values;
    for (const std::string& line :
         GdalLinesFor("gdallocationinfo -valonly -wgs84 " + Quoted(path), pairs)) {
        char* end = nullptr;
        double value = std::strtod(line.c_str(), &end);
        // A line without a number becomes NAN and keeps its slot, so the values stay in step with
        // the places.
        values.push_back(end != line.c_str() ? value : NAN);
    }
    return values.size() == places.size() ? values : std::vector<double>{};
}

// Haversine formula on a sphere, in metres; one degree of latitude comes to about 111195 m. It
// stays accurate for points very close together, where an arc cosine would lose digits.
double GroundDistance(LonLat a, LonLat b) {
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    double dLat = (b.latitude - a.latitude) * kRadians;
    double dLon = (b.longitude - a.longitude) * kRadians;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) *
                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2.0 * kEarthRadius * std::asin(std::sqrt(h));
}

// Maps sample centres to source pixel coordinates so that both grids cover the same area edge to
// edge. With extentX 99 and width 200, x = 0 gives 1.0 and x = 99 gives 199.0.
std::array<double, 2> SourcePosition(double x, double z, int extentX, int extentZ, int width,
                                     int height) {
    return {(x + 0.5) * width / (extentX + 1), (z + 0.5) * height / (extentZ + 1)};
}

// Without a cropping line in the summary the window is the whole raster. "Cropped: to the valid
// data's 300 x 200 samples, from column 40, row 10" gives width 300, height 200, left 40 and top
// 10.
HeldWindow HeldWindowOf(const std::string& summary, int width, int height) {
    HeldWindow window{0, 0, width, height};
    std::size_t at = summary.find("Cropped: to the valid data's ");
    if (at != std::string::npos) {
        std::sscanf(summary.c_str() + at,
                    "Cropped: to the valid data's %d x %d samples, from column %d, row %d",
                    &window.width, &window.height, &window.left, &window.top);
    }
    return window;
}

std::array<double, 2> SourcePositionIn(const HeldWindow& window, double x, double z, int extentX,
                                       int extentZ, bool rowsFromSouth) {
    std::array<double, 2> at = SourcePosition(x, z, extentX, extentZ, window.width, window.height);
    double line = rowsFromSouth ? window.height - at[1] : at[1];
    return {window.left + at[0], window.top + line};
}

// Pearson's coefficient, from -1 to 1, unmoved by a constant offset or positive scale. The list b
// must be at least as long as a. Empty or constant lists divide zero by zero and give NAN.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double meanA = 0.0;
    double meanB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= a.size();
    meanB /= b.size();
    double covariance = 0.0;
    double varianceA = 0.0;
    double varianceB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        covariance += (a[i] - meanA) * (b[i] - meanB);
        varianceA += (a[i] - meanA) * (a[i] - meanA);
        varianceB += (b[i] - meanB) * (b[i] - meanB);
    }
    return covariance / std::sqrt(varianceA * varianceB);
}

// The folder is fixed when the tests are built; whether the file exists is not checked here.
std::string SampleDem(const std::string& name) {
    return std::string(VELTRA_SAMPLE_DEMS) + "/" + name;
}
