/*
 * Runs the import tool, mostly as a process of its own, on small inputs written into temporary
 * folders, and checks its exit code, its two output streams and the files it leaves. The helpers
 * at the top build the inputs under fixed file names; a row of the large table calls them to make
 * its argument list, and one parameterised test runs that list and expects a single line of
 * refusal and an empty output folder. The tests after the table start from a model that imports
 * and look at the scene, the summary, the limits and the option parser. The last ones hold the
 * help text, the manual page and the READMEs to the importer's own tables of formats and options,
 * so a change to those tables has to reach the texts too.
 */
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"
#include "tools/import/import_options.h"
#include "tools/import/input_formats.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace {

// A small valid model in `folder`.
std::string ValidModel(const TempFolder& folder) {
    RasterContent raster;
    raster.width = 21;
    raster.height = 21;
    // The sample type is part of what this fixture promises: the --height-range row of the table
    // depends on Int16 samples, which that option refuses because it maps the values of unsigned
    // 8- and 16-bit samples.
    raster.type = GDT_Int16;
    for (int i = 0; i < 21 * 21; ++i) {
        // The 441 samples count from 0 to 36 and start again, so the relief is exactly 36, the
        // figure that the VerticalScaleOverflows row looks for in its message. As 37 is not a
        // multiple of the 21 columns, neighbouring rows differ as well as neighbouring columns.
        raster.values.push_back(i % 37);
    }
    // The name is relied on elsewhere: table rows expect "valid.tif" in their messages, and tests
    // that give no --name look for valid.scene. A second call in the same folder writes the same
    // file again and returns the same path.
    std::string path = folder.File("valid.tif");
    // An empty path stands for a raster that could not be written. The callers pass it on
    // unchecked, so such a failure shows up as the wrong message or exit code from the tool.
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A small projected model whose rows run from the south ("south-up.tif").
std::string SouthUpModel(const TempFolder& folder) {
    // The heights x + z differ along both axes, from 0 at the first sample to 40 at the last.
    RasterContent raster = ProjectedModel(21, 21, 30.0, [](int x, int z) { return x + z; });
    // Element 5 of a GDAL geotransform is the step in y from one row to the next, negative in a
    // north-up raster. Making it +30 puts the first row at the south edge while columns still run
    // from west to east, so the grid is flipped but not rotated.
    raster.geoTransform[5] = 30.0;
    std::string path = folder.File("south-up.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A 3-band photograph or a palette image of `type` samples, "colour.tif" in `folder`.
std::string ColourImage(const TempFolder& folder, int bands, bool rgb, bool palette,
                        GDALDataType type = GDT_Byte) {
    RasterContent raster;
    raster.width = 16;
    raster.height = 12;
    raster.type = type;
    for (int i = 0; i < 16 * 12; ++i) {
        // There are 16 x 12 = 192 samples, so the remainder leaves i as it is and the first band
        // runs from 0 to 191. The --band test counts on this: with 10 added a band, the third runs
        // from 20 to 211, which still fits in a Byte sample.
        raster.values.push_back(i % 200);
    }
    raster.bands = bands;
    raster.rgb = rgb;
    // The flags are handed on as given: the callers ask for three bands with rgb set for a
    // photograph, or for one band with palette set.
    raster.palette = palette;
    // The file name is fixed, so a photograph and a palette image cannot stand side by side in one
    // folder: the later call replaces the earlier file. Rows of the table expect "colour.tif" in
    // the message.
    std::string path = folder.File("colour.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// An 8 x 8 model in which each of the 64 samples equals the declared nodata value, so no height is
// left to import. The value, -32768, is the lowest that an Int16 sample can hold, so it is stored
// without change.
std::string AllNodata(const TempFolder& folder) {
    RasterContent raster;
    raster.width = 8;
    raster.height = 8;
    raster.type = GDT_Int16;
    raster.values.assign(64, -32768.0);
    raster.hasNodata = true;
    raster.nodata = -32768.0;
    std::string path = folder.File("void.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// An 8 x 8 model of `type` whose samples repeat `values`.
std::string Repeating(const TempFolder& folder, const char* name, GDALDataType type,
                      const std::vector<double>& values) {
    RasterContent raster;
    raster.width = 8;
    raster.height = 8;
    raster.type = type;
    for (int i = 0; i < 64; ++i) {
        // The list is walked round and round by the remainder, so it must not be empty. With three
        // values the 64 samples hold 21 full rounds and one more sample, so each value given
        // really occurs in the raster.
        raster.values.push_back(values[i % values.size()]);
    }
    std::string path = folder.File(name);
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A VRT whose band is the bytes of another file read as samples.
std::string RawBandVrt(const TempFolder& folder) {
    // The 64 bytes are exactly the 8 x 8 samples that the VRT describes: one byte a pixel and
    // eight a line, from offset 0. The raw band could therefore be read in full, and a refusal
    // cannot come from missing or short data.
    folder.Write("private.txt", std::string(64, 'p'));
    // The source is named relative to the VRT, so both files have to lie in the same folder. The
    // subClass attribute is what makes the band a raw one, whose bytes are taken from the named
    // file whatever its format.
    return folder.Write("raw.vrt",
                        "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                        "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">"
                        "<SourceFilename relativeToVRT=\"1\">private.txt</SourceFilename>"
                        "<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
                        "<LineOffset>8</LineOffset></VRTRasterBand></VRTDataset>\n");
}

// An ordinary VRT mosaic whose one source is the raw band VRT.
std::string MosaicOfRawBand(const TempFolder& folder) {
    // Called for the files it writes; the path it returns is not needed, because the mosaic below
    // names raw.vrt relative to itself.
    RawBandVrt(folder);
    // The outer file has a plain SimpleSource band and no raw band of its own, so the tool has to
    // look into the sources of a VRT to find one. The row that uses it expects the message to
    // start from mosaic.vrt, the file the user named.
    return folder.Write("mosaic.vrt",
                        "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                        "<VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>"
                        "<SourceFilename relativeToVRT=\"1\">raw.vrt</SourceFilename>"
                        "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
}

// An ERMapper header whose DataFile names another file the user can read, whose bytes it would
// give as samples.
std::string ErsHeader(const TempFolder& folder) {
    // Eight lines of eight one-byte cells, as the header below states, need exactly these 64
    // bytes, so the data is complete and the refusal has to rest on the format.
    folder.Write("private.txt", std::string(64, 'p'));
    return folder.Write("header.ers", "DatasetHeader Begin\n"
                                      "\tVersion = \"6.0\"\n"
                                      "\tDataFile = \"private.txt\"\n"
                                      "\tDataSetType = ERStorage\n"
                                      "\tDataType = Raster\n"
                                      "\tByteOrder = LSBFirst\n"
                                      "\tRasterInfo Begin\n"
                                      "\t\tCellType = Unsigned8BitInteger\n"
                                      "\t\tNrOfLines = 8\n"
                                      "\t\tNrOfCellsPerLine = 8\n"
                                      "\t\tNrOfBands = 1\n"
                                      "\tRasterInfo End\n"
                                      "DatasetHeader End\n");
}

// An ordinary VRT mosaic whose one source is the ERMapper header.
std::string MosaicOfErsHeader(const TempFolder& folder) {
    // Writes header.ers and its data file beside the mosaic, which refers to the header by a
    // relative name.
    ErsHeader(folder);
    // The VRT itself is of a kind the importer reads, so the format check has to be applied to the
    // source as well. The row expects both names in the message: mosaic.vrt as the subject and
    // header.ers as the cause.
    return folder.Write("mosaic.vrt",
                        "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                        "<VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>"
                        "<SourceFilename relativeToVRT=\"1\">header.ers</SourceFilename>"
                        "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
}

// A texture whose overviews, the side file GDAL reads beside it when it shrinks the image, are
// a VRT with a raw band.
std::string TextureWithRawOverviews(const TempFolder& folder) {
    // The image itself is an ordinary three-band photograph that would do as a texture; what the
    // tool has to refuse is the side file written next to it.
    std::string image = ColourImage(folder, 3, true, false);
    // 48 bytes are the 8 x 6 samples of the overview, half of the image's 16 x 12 along each side.
    folder.Write("private.txt", std::string(48, 'p'));
    // GDAL looks for external overviews under the image's full file name with .ovr added, so this
    // name has to follow the one that ColourImage uses. The content decides the format, so a VRT
    // is accepted there as well as a TIFF.
    folder.Write("colour.tif.ovr",
                 "<VRTDataset rasterXSize=\"8\" rasterYSize=\"6\">"
                 "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">"
                 "<SourceFilename relativeToVRT=\"1\">private.txt</SourceFilename>"
                 "<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
                 "<LineOffset>8</LineOffset></VRTRasterBand></VRTDataset>\n");
    // The path of the image is returned, not that of the side file, so the test names on the
    // command line just what a user would name.
    return image;
}

// A 64 x 64 model in the reference system `epsg` whose geotransform is `transform`.
std::string ModelWithTransform(const TempFolder& folder, const char* name, int epsg,
                               const std::vector<double>& transform) {
    // The heights count from 0 to 40 and start again. They are ordinary on purpose, so that the
    // geotransform is the one unusual thing about the model.
    RasterContent raster =
        RasterOf(64, 64, GDT_Int16, [](int x, int z) { return (z * 64 + x) % 41; });
    raster.epsg = epsg;
    // The order is GDAL's: x origin, x step a column, x step a row, y origin, y step a column, y
    // step a row. Callers must pass six numbers; std::copy checks nothing, and a longer list would
    // run past the end of the array.
    std::copy(transform.begin(), transform.end(), raster.geoTransform);
    std::string path = folder.File(name);
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A 64 x 64 model in Web Mercator (EPSG 3857) whose geotransform is `transform`.
std::string MercatorModel(const TempFolder& folder, const char* name,
                          const std::vector<double>& transform) {
    // The reference system is measured in metres, so the cell sizes and origins in the table's
    // Mercator rows can be compared directly with the limit of 1e+08 m in the expected messages.
    return ModelWithTransform(folder, name, 3857, transform);
}

// A 64 x 64 model in degrees whose rows and columns are turned and sheared off north-up.
std::string RotatedModel(const TempFolder& folder) {
    // The third and fifth numbers, both 0.0005, are the terms that turn the grid: x changes from
    // row to row and y from column to column. In a north-up grid both are 0. The row that uses
    // this model expects these six numbers back in the message.
    return ModelWithTransform(folder, "rotated.tif", 4326,
                              {10.0, 0.001, 0.0005, 50.0, 0.0005, -0.001});
}

// A VRT 2,000,000,000 samples wide and one high over the small valid model: four times its
// width is beyond an int.
std::string TwoBillionWideVrt(const TempFolder& folder) {
    // Written for the mosaic's one source, valid.tif; the returned path is not used.
    ValidModel(folder);
    // The width itself still fits a 32-bit int, whose largest value is 2,147,483,647, so GDAL can
    // open the file. Four times the width is 8,000,000,000, which does not fit, and a comparison
    // with four times the input's size has to be made in a wider type.
    return folder.Write("wide.vrt",
                        "<VRTDataset rasterXSize=\"2000000000\" rasterYSize=\"1\">"
                        "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                        "<SourceFilename relativeToVRT=\"1\">valid.tif</SourceFilename>"
                        "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
}

// Makes a named pipe at `name` in the folder. Nothing ever opens it for writing, and opening a
// pipe for reading waits for a writer, so a tool that opened it before looking at the file type
// would hang until the test's timeout.
std::string Fifo(const TempFolder& folder, const char* name) {
    std::string path = folder.File(name);
    // mkfifo fails when the name is already taken, so one folder can hold one pipe of a given
    // name; the result is then an empty path.
    return mkfifo(path.c_str(), 0644) == 0 ? path : "";
}

// A valid model that only its owner may read, in folders the tool (run as an ordinary user
// when the test is root) may enter and write to.
std::string UnreadableModel(const TempFolder& folder, const std::string& output) {
    // The model is written while its folder still has the modes it was made with; the modes are
    // changed afterwards, since nothing is written to the file once it is closed to reading.
    std::string path = ValidModel(folder);
    // Mode 0 grants nobody permission to read. Root is not bound by file modes, which is why the
    // row using this model asks for an unprivileged run.
    chmod(path.c_str(), 0);
    // An ordinary user needs to be able to enter the folder. Otherwise the path could not be
    // followed at all, and the message would be about the folder and not about the file.
    chmod(folder.Path().c_str(), 0755);
    // The output folder is opened to everybody, so that its modes cannot be the reason for the
    // refusal.
    chmod(output.c_str(), 0777);
    return path;
}

// One row of the table: how to call the tool and what its refusal must say. The two functions get
// the same folders, and `arguments` runs first because it creates the files; `subject` just works
// out a path. The last two fields have defaults, so a row names them where it differs, and a row
// that sets the timeout has to write out the flag before it as well.
struct ErrorCase {
    // Becomes the last part of the test's name through the function at the end of the table.
    // GoogleTest takes letters, digits and underscores there and needs the names to differ from
    // one another.
    const char* name;
    // The arguments, given the inputs' folder and the output folder.
    std::function<std::vector<std::string>(const TempFolder&, const std::string&)> arguments;
    // What the message must name.
    const char* cause;
    // The file the message must name ("" when it names no file).
    std::function<std::string(const TempFolder&, const std::string&)> subject;
    // Run as an ordinary user, to whom file modes apply even when the test is root.
    bool unprivileged = false;
    // How long the refusal may take, for inputs that once kept the tool busy; 0 for the
    // default timeout.
    int timeoutMs = 0;
};

// The refusal of a geotransform that once spun in a coordinate transformation comes at once.
constexpr int kPromptMs = 20000;

// GoogleTest finds this by the argument's type and uses it whenever it prints the parameter.
// Without it, a struct holding functions would be shown as a dump of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture has no state: a test makes its own folders, so rows can run in any order or side by
// side.
class ImportErrors : public ::testing::TestWithParam<ErrorCase> {};

// The order inside matters: the row's `arguments` function writes the inputs as it builds the
// command line, the tool runs, and the row's `subject` is worked out afterwards. The checks use
// EXPECT, so one failing row reports everything that is wrong with it at once.
TEST_P(ImportErrors, OneLineNamingTheCauseExitOneAndNothingWritten) {
    // A row that depends on file modes means nothing when the tool runs as root. When the test
    // cannot start it as an ordinary user, the helper returns the reason as text, and the row is
    // skipped with that reason instead of failing.
    if (GetParam().unprivileged && !WhyNoUnprivilegedRun().empty()) {
        GTEST_SKIP() << WhyNoUnprivilegedRun();
    }
    // Inputs and output are kept apart, so the fixtures written by the row do not count as
    // something that the import left behind.
    TempFolder inputs;
    TempFolder output;
    ToolLaunch launch;
    launch.unprivileged = GetParam().unprivileged;
    // Stays 0 for the rows that leave the field out, which keeps the default timeout.
    launch.timeoutMs = GetParam().timeoutMs;
    // Evaluating the row's function here creates its files, so this has to come before the tool
    // starts; the output folder exists by then and is still empty unless the row puts something
    // into it.
    ToolRun run = RunImportTool(GetParam().arguments(inputs, output.Path()), launch);
    EXPECT_EQ(run.exitCode, 1);
    // Exactly one newline: a warning printed before the error, or a second line of a message from
    // GDAL, would make it two and fail the row.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // text begins with the prefix.
    EXPECT_EQ(run.err.rfind("veltra-import: ", 0), 0u) << run.err;
    // `cause` is compared as a piece of the message, which lets a row give just the part that
    // matters, such as "holds 301 bytes", without repeating paths or advice.
    EXPECT_NE(run.err.find(GetParam().cause), std::string::npos) << run.err;
    // Rows about the options alone pass nullptr, which makes an empty std::function that tests as
    // false; calling it would throw.
    if (GetParam().subject) {
        // The colon and space pin the path down as the subject of the sentence. A path that merely
        // turns up inside a longer one, or later in the message, does not pass.
        EXPECT_NE(run.err.find(GetParam().subject(inputs, output.Path()) + ": "), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Also covers what an import makes on the way: a folder or temporary file that it created
    // under the output folder has to be gone again when the import fails.
    EXPECT_TRUE(FolderContents(output.Path()).empty());
    // Checked for all rows and not just for those with a control sequence in a name, since text
    // quoted from GDAL or from a file could carry an escape byte as well.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a raw escape byte: " << run.err;
}

// A title-setting terminal sequence in a name, and the name as the tool shows it.
constexpr const char* kTitleSequence = "\x1b]0;owned\x07";
// The escape and the bell byte are each replaced by four printable characters, a backslash, an x
// and two hexadecimal digits, and the rest stays as it is. The 10 bytes of the sequence thus
// become 16 characters, and a terminal shows them instead of obeying them.
constexpr const char* kTitleSequenceShown = "\\x1b]0;owned\\x07";

// Gives a path in the inputs' folder without creating anything. The `subject` functions use it to
// name a file that `arguments` has already written, and the rows on missing files use it for a
// name that nobody writes.
std::string Input(const TempFolder& inputs, const char* name) {
    return inputs.File(name);
}

// The rows are built when the test program starts, but their functions run inside the test, so no
// file is written before its row is due. In most of them a single thing is wrong, and the other
// arguments are valid, so the message can be traced to one check.
INSTANTIATE_TEST_SUITE_P(Table, ImportErrors,
                         ::testing::
                             Values(ErrorCase{"MissingFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The file is named but not created, so the tool has
                                                  // to find out for itself that it is missing.
                                                  return std::vector<std::string>{
                                                      Input(in, "none.tif"), "--output", out};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "none.tif");
                                              }},
                                    ErrorCase{"NotARaster",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The .tif ending is there to show that the content
                                                  // decides: plain words under a raster's name are
                                                  // still refused. The expected text stops at an
                                                  // opening quote, after which the message goes on.
                                                  return std::vector<std::string>{
                                                      in.Write("notes.tif", "just words\n"),
                                                      "--output", out};
                                              },
                                              "is not a raster that GDAL reads: `",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "notes.tif");
                                              }},
                                    ErrorCase{"InputNameWithATerminalSequence",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // No such file is made. The name alone matters here:
                                                  // it comes from the command line, and the refusal
                                                  // has to repeat it.
                                                  return std::vector<std::string>{
                                                      in.File(std::string("x") + kTitleSequence),
                                                      "--output", out};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  // The path is looked for in its escaped form, so a
                                                  // message that dropped the control bytes, or showed
                                                  // them raw, would fail on this check.
                                                  return in.File(std::string("x") +
                                                                 kTitleSequenceShown);
                                              }},
                                    // GDAL's message names the file too.
                                    ErrorCase{"GdalMessageWithATerminalSequence",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // This file exists, so the tool gets as far as GDAL,
                                                  // whose own message quotes the name again. The cause
                                                  // tests that second mention, and the subject below
                                                  // tests the first, so both have to be escaped.
                                                  return std::vector<std::string>{
                                                      in.Write(std::string(kTitleSequence) +
                                                                   ".tif",
                                                               "just words\n"),
                                                      "--output", out};
                                              },
                                              "owned\\x07.tif' not recognized",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.File(std::string(kTitleSequenceShown) +
                                                                 ".tif");
                                              }},
                                    ErrorCase{"EmptyFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // A file of zero bytes exists and can be opened, so
                                                  // it gets past the checks for a missing and for an
                                                  // unreadable file.
                                                  return std::vector<std::string>{
                                                      in.Write("empty.tif", ""), "--output", out};
                                              },
                                              "empty",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "empty.tif");
                                              }},
                                    ErrorCase{"InputIsAFolder",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The folder that holds the inputs is itself given
                                                  // as the input, so the path exists but is not a
                                                  // file.
                                                  return std::vector<std::string>{in.Path(),
                                                                                  "--output", out};
                                              },
                                              "is a folder",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.Path();
                                              }},
                                    ErrorCase{"UnreadableFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The helper also sets the modes of both folders, so
                                                  // the one thing that stands in the way of the
                                                  // ordinary user is the model's own mode.
                                                  return std::vector<std::string>{
                                                      UnreadableModel(in, out), "--output", out};
                                              },
                                              "cannot be read: Permission denied",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "valid.tif");
                                              },
                                              true},
                                    ErrorCase{"FifoAsInput",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The type of the file has to be looked at without
                                                  // opening it for reading, which would wait for a
                                                  // writer.
                                                  return std::vector<std::string>{
                                                      Fifo(in, "pipe.tif"), "--output", out};
                                              },
                                              "is a FIFO (a named pipe), not a file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "pipe.tif");
                                              }},
                                    ErrorCase{"FifoAsRaw",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The same pipe given as headerless samples, where
                                                  // no raster header is involved. The size 10x10 is a
                                                  // valid one, so the kind of file is the one thing
                                                  // left to refuse.
                                                  return std::vector<std::string>{
                                                      Fifo(in, "pipe.raw"), "--output", out,
                                                      "--raw", "10x10"};
                                              },
                                              "is a FIFO (a named pipe), not a file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "pipe.raw");
                                              }},
                                    ErrorCase{"DeviceAsInput",
                                              [](const TempFolder&, const std::string& out) {
                                                  // Reading /dev/zero gives zero bytes without end, so
                                                  // a tool that tried to load it whole would not
                                                  // finish. It is a system file, so the row needs no
                                                  // fixture and takes the folder without naming it.
                                                  return std::vector<std::string>{"/dev/zero",
                                                                                  "--output", out};
                                              },
                                              "is a device, not a file",
                                              [](const TempFolder&, const std::string&) {
                                                  return std::string("/dev/zero");
                                              }},
                                    ErrorCase{"EveryHeightInfinite",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The raster holds samples and declares no nodata
                                                  // value, yet infinite heights have to count as
                                                  // missing. Nothing finite is left, so the expected
                                                  // message is the same as for a model that is
                                                  // entirely nodata.
                                                  return std::vector<std::string>{
                                                      Repeating(in, "inf.tif", GDT_Float32,
                                                                {INFINITY, -INFINITY}),
                                                      "--output", out};
                                              },
                                              "only nodata",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "inf.tif");
                                              }},
                                    ErrorCase{"HeightsBeyondAFloat",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Both large values are finite as doubles but far
                                                  // beyond a float, which ends near 3.4e38. Even in
                                                  // doubles their difference, 2e308, is beyond the
                                                  // largest value of about 1.8e308, so the range has
                                                  // to be checked before a relief is computed from it.
                                                  return std::vector<std::string>{
                                                      Repeating(in, "huge.tif", GDT_Float64,
                                                                {1e308, -1e308, 5.0}),
                                                      "--output", out};
                                              },
                                              "holds heights from -1e+308 to 1e+308, beyond",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "huge.tif");
                                              }},
                                    ErrorCase{"CellSizeOverflows",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The cell size is a finite double, so the header
                                                  // parses. Three cells of it make 3e308, beyond the
                                                  // largest double of about 1.8e308, so the extent of
                                                  // the grid would come out as infinity.
                                                  return std::vector<std::string>{
                                                      in.Write("huge.asc",
                                                               "ncols 3\nnrows 3\nxllcorner 0\n"
                                                               "yllcorner 0\ncellsize 1e308\n"
                                                               "1 2 3\n4 5 6\n7 8 9\n"),
                                                      "--output", out};
                                              },
                                              "has a cell size of 1e+308 x 1e+308 whose ground "
                                              "scale overflows",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "huge.asc");
                                              }},
                                    ErrorCase{"VerticalScaleOverflows",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The factor is a finite number above 0, so the
                                                  // option itself is valid. Applied to the model's
                                                  // relief it gives 36 x 1e307 = 3.6e308, beyond the
                                                  // largest double, so this can be noticed only once
                                                  // the heights are known.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--vertical",
                                                      "1e307"};
                                              },
                                              "has a relief of 36 that overflows",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "valid.tif");
                                              }},
                                    ErrorCase{"TextureCellSizeBeyondAnyPixel",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The header is left open after "cellsize ", so that
                                                  // the model and the texture can share it and differ
                                                  // in that one number.
                                                  std::string grid =
                                                      "ncols 3\nnrows 3\nxllcorner 0\n"
                                                      "yllcorner 0\ncellsize ";
                                                  std::string rows = "\n1 2 3\n4 5 6\n7 8 9\n";
                                                  // Both grids have their lower left corner at (0, 0).
                                                  // The model covers 3 x 3 units; the texture covers
                                                  // 3e-300 units a side, a speck in the model's corner
                                                  // that reaches no pixel, so it is refused as not
                                                  // overlapping although the corners coincide.
                                                  return std::vector<std::string>{
                                                      in.Write("dem.asc", grid + "1" + rows),
                                                      "--output", out, "--texture",
                                                      in.Write("tiny.asc", grid + "1e-300" + rows)};
                                              },
                                              "does not overlap the elevation model",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "tiny.asc");
                                              }},
                                    ErrorCase{"VrtRawBand",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The raw VRT is given directly as the model, the
                                                  // simplest of the ways in which the table reaches a
                                                  // raw band.
                                                  return std::vector<std::string>{
                                                      RawBandVrt(in), "--output", out};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "raw.vrt");
                                              }},
                                    ErrorCase{"VrtMosaicOfARawBand",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Here the raw band lies one level down, in the
                                                  // mosaic's source; the cause is the same text as for
                                                  // the raw VRT itself, while the subject is the outer
                                                  // file.
                                                  return std::vector<std::string>{
                                                      MosaicOfRawBand(in), "--output", out};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "mosaic.vrt");
                                              }},
                                    ErrorCase{"TexturePaletteOf16BitSamples",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The same palette image with Byte samples would
                                                  // pass this check, so the UInt16 passed as the last
                                                  // argument is what the row is about. The elevation
                                                  // model beside it is valid, and the subject is the
                                                  // texture.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      ColourImage(in, 1, false, true,
                                                                  GDT_UInt16)};
                                              },
                                              "is a palette image of UInt16 samples; a texture's "
                                              "palette must index Byte samples: expand it first, "
                                              "e.g. with gdal_translate -expand rgb -ot Byte",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{"VrtRawBandAsTexture",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // An image given with --texture has to go through
                                                  // the same check as a model. The subject is raw.vrt,
                                                  // which shows that the refusal is about the texture
                                                  // and not about the valid model.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      RawBandVrt(in)};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "raw.vrt");
                                              }},
                                    ErrorCase{"ErsHeaderNamingAnotherFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // GDAL could open this header, so the refusal has to
                                                  // come from the importer's own list of formats. The
                                                  // cause quotes the format's name as well as the hint
                                                  // at --help.
                                                  return std::vector<std::string>{
                                                      ErsHeader(in), "--output", out};
                                              },
                                              "is in a format the importer does not read "
                                              "(ERMapper .ers Labelled; --help lists those it "
                                              "reads)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "header.ers");
                                              }},
                                    ErrorCase{"VrtMosaicOfAnErsHeader",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The cause names the source and its format, the
                                                  // subject the mosaic, so the user learns which file
                                                  // inside the mosaic is at fault.
                                                  return std::vector<std::string>{
                                                      MosaicOfErsHeader(in), "--output", out};
                                              },
                                              "header.ers, in a format the importer does not "
                                              "read (ERMapper .ers Labelled): refused",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "mosaic.vrt");
                                              }},
                                    ErrorCase{"ErsHeaderAsTexture",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The list of formats holds for textures too, and
                                                  // not for the elevation model alone.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      ErsHeader(in)};
                                              },
                                              "is in a format the importer does not read",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "header.ers");
                                              }},
                                    ErrorCase{"TextureOverviewsAVrtWithARawBand",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The image is acceptable when looked at alone, so
                                                  // the side file has to be inspected as well. The
                                                  // cause names colour.tif.ovr, and the subject
                                                  // remains the image given on the command line.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      TextureWithRawOverviews(in)};
                                              },
                                              "colour.tif.ovr, a VRT with a raw band "
                                              "(VRTRawRasterBand), which may read any file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{"MercatorCellSize1e15",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The grid is 64 cells wide, so its far corner lies
                                                  // 64 x 1e15 = 6.4e16 m from the origin, which is the
                                                  // figure in the message. The `false` after the
                                                  // subject merely fills the place of `unprivileged`,
                                                  // so that the timeout can follow it.
                                                  return std::vector<std::string>{
                                                      MercatorModel(in, "far.tif",
                                                                    {0, 1e15, 0, 0, 0, -1e15}),
                                                      "--output", out};
                                              },
                                              "has a geotransform (0, 1e+15, 0, 0, 0, -1e+15) "
                                              "whose corners lie 6.4e+16 m from its reference "
                                              "system's origin, beyond any place on the Earth",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "far.tif");
                                              },
                                              false, kPromptMs},
                                    ErrorCase{"MercatorCellSize1e30",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The far corner lies at 6.4e31 m, again a plain
                                                  // finite number; what decides is the fixed limit of
                                                  // 1e+08 m, which this cause spells out.
                                                  return std::vector<std::string>{
                                                      MercatorModel(in, "far.tif",
                                                                    {0, 1e30, 0, 0, 0, -1e30}),
                                                      "--output", out};
                                              },
                                              "beyond any place on the Earth (at most 1e+08 m)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "far.tif");
                                              },
                                              false, kPromptMs},
                                    ErrorCase{"MercatorCellSize1e300",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The largest of the three cell sizes. The corner,
                                                  // at 6.4e301 m, is still a finite double, so the
                                                  // limit on the distance has to catch it and not a
                                                  // test for infinity.
                                                  return std::vector<std::string>{
                                                      MercatorModel(in, "far.tif",
                                                                    {0, 1e300, 0, 0, 0, -1e300}),
                                                      "--output", out};
                                              },
                                              "beyond any place on the Earth (at most 1e+08 m)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "far.tif");
                                              },
                                              false, kPromptMs},
                                    ErrorCase{"MercatorOriginBeyondTheEarth",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Here the cells are an ordinary 30 m and the origin
                                                  // is what lies too far out, so checking the cell
                                                  // size would not be enough. At 1e30 neighbouring
                                                  // doubles are about 1.4e14 apart, so the grid's
                                                  // width of 1920 m vanishes in rounding.
                                                  return std::vector<std::string>{
                                                      MercatorModel(in, "far.tif",
                                                                    {1e30, 30, 0, 0, 0, -30}),
                                                      "--output", out};
                                              },
                                              "beyond any place on the Earth (at most 1e+08 m)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "far.tif");
                                              },
                                              false, kPromptMs},
                                    ErrorCase{"RotatedGeoTransform",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The message has to repeat the six numbers as they
                                                  // were written, and tell the user how to get a
                                                  // north-up grid.
                                                  return std::vector<std::string>{
                                                      RotatedModel(in), "--output", out};
                                              },
                                              "has a rotated geotransform (10, 0.001, 0.0005, 50, "
                                              "0.0005, -0.001); the importer reads north-up "
                                              "grids only: warp it to north-up first, e.g. with "
                                              "gdalwarp",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "rotated.tif");
                                              }},
                                    ErrorCase{"TwoBillionWideVrtWithoutAnEnlargingWarning",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The rule that one line is printed does the work
                                                  // that the row's name speaks of: the warning about
                                                  // enlarging would be a second line. The refusal has
                                                  // to be settled before the sizes are compared, or be
                                                  // right about a width whose fourfold is beyond an
                                                  // int.
                                                  return std::vector<std::string>{
                                                      TwoBillionWideVrt(in), "--output", out};
                                              },
                                              "its 2000000000 x 1 samples are too many to "
                                              "resample",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "wide.vrt");
                                              }},
                                    ErrorCase{"TruncatedRaster",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The real model cut off in its samples: the
                                                  // header reads, the rows fail.
                                                  std::string whole =
                                                      FileContents(SampleDem("olinda_dem_utm25s.tif"));
                                                  // The cut takes effect while the sample file is
                                                  // longer than 30,000 bytes; substr returns the whole
                                                  // string when there is less, and the tool would then
                                                  // read a complete model.
                                                  return std::vector<std::string>{
                                                      in.Write("cut.tif", whole.substr(0, 30000)),
                                                      "--output", out};
                                              },
                                              "cannot be read",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "cut.tif");
                                              }},
                                    ErrorCase{"EntirelyNodata",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // All samples carry the nodata value that the file
                                                  // declares, the plain counterpart of the row with
                                                  // infinite heights.
                                                  return std::vector<std::string>{AllNodata(in),
                                                                                  "--output", out};
                                              },
                                              "only nodata",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "void.tif");
                                              }},
                                    ErrorCase{"TooLargeToResample",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Both numbers are the largest that their options
                                                  // allow, so the parser accepts them. Together they
                                                  // ask for 8192 x 4096 = 33,554,432 steps along a
                                                  // side, about 1.1e15 samples in a square map, and
                                                  // the size has to be judged before memory is
                                                  // requested.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out,
                                                      "--patches",    "8192",     "--step",
                                                      "4096"};
                                              },
                                              "too large to resample within memory",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "valid.tif");
                                              }},
                                    ErrorCase{"OutputIsNotAFolder",
                                              [](const TempFolder& in, const std::string&) {
                                                  // --output points to an existing file among the
                                                  // inputs, so the second parameter, the usual output
                                                  // folder, is left without a name and stays unused.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output",
                                                      in.Write("file", "x")};
                                              },
                                              "is not a folder",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "file");
                                              }},
                                    ErrorCase{"OutputNameWithATerminalSequence",
                                              [](const TempFolder& in, const std::string&) {
                                                  // The file really exists under the name with the
                                                  // control bytes, so the tool finds it and has to
                                                  // quote an output path, where other rows quote an
                                                  // input.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output",
                                                      in.Write(kTitleSequence, "x")};
                                              },
                                              "is not a folder",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.File(kTitleSequenceShown);
                                              }},
                                    ErrorCase{"ReadOnlyOutputFolder",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Lets the ordinary user enter the inputs' folder,
                                                  // so that the model can be read and the output
                                                  // folder is the one obstacle.
                                                  chmod(in.Path().c_str(), 0755);
                                                  // Mode 0555 lets everybody list and enter the folder
                                                  // but not write to it. Root would write all the
                                                  // same, hence the `true` at the end of the row.
                                                  chmod(out.c_str(), 0555);
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out};
                                              },
                                              "is not writable; write the scene into another "
                                              "folder with --output DIR, or view the model at "
                                              "once with --view",
                                              [](const TempFolder&, const std::string& out) {
                                                  return out;
                                              },
                                              true},
                                    ErrorCase{"OutputUnderAFile",
                                              [](const TempFolder& in, const std::string&) {
                                                  // The output path leads through a regular file, so
                                                  // the folder cannot be created whatever the
                                                  // permissions are.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output",
                                                      in.Write("file", "x") + "/scene"};
                                              },
                                              "cannot be made",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "file") + "/scene";
                                              }},
                                    // The folder made for the import goes again with it.
                                    ErrorCase{"OutputFolderMadeForAFailedImport",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The output folder does not exist at the start, and
                                                  // the missing texture makes the import fail. The
                                                  // model is valid, so the message has to name the
                                                  // texture, although it is the later of the two files
                                                  // on the command line.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out + "/new",
                                                      "--texture", Input(in, "photo.tif")};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "photo.tif");
                                              }},
                                    ErrorCase{"ColourPhotograph",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The image would be readable as three bands of
                                                  // numbers; the red, green and blue meaning of its
                                                  // bands is what makes the tool ask for a band. The
                                                  // message offers 1 to 3, after the image's own
                                                  // count.
                                                  return std::vector<std::string>{
                                                      ColourImage(in, 3, true, false), "--output",
                                                      out};
                                              },
                                              "is a colour image (3 bands: red, green, blue), "
                                              "not elevation; give --band N (1 to 3)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{"PaletteImage",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // A palette image has one band whose numbers are
                                                  // places in a colour table and not heights. The
                                                  // range offered is therefore 1 to 1, which still
                                                  // lets a user insist on it.
                                                  return std::vector<std::string>{
                                                      ColourImage(in, 1, false, true), "--output",
                                                      out};
                                              },
                                              "is a palette image, not elevation; give --band N "
                                              "(1 to 1)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{"BandBeyondTheLast",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // Giving --band answers the refusal of a colour
                                                  // image, so this one gets past that check, and the
                                                  // number is then held against the file's own count
                                                  // of bands. The parser cannot do this, as it has not
                                                  // opened the file.
                                                  return std::vector<std::string>{
                                                      ColourImage(in, 3, true, false), "--output",
                                                      out, "--band", "4"};
                                              },
                                              "has 3 bands (--band allows 1 to 3)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{
                                        "ByteOrderWithoutRaw",
                                        [](const TempFolder& in, const std::string& out) {
                                            // "big" is a valid value, so the refusal is about the
                                            // combination: the option needs --raw, which is not
                                            // given. No file is at fault, hence no subject.
                                            return std::vector<std::string>{ValidModel(in),
                                                                            "--output", out,
                                                                            "--byte-order", "big"};
                                        },
                                        "--byte-order applies only to --raw", nullptr},
                                    ErrorCase{
                                        "RawSizeDoesNotMatch",
                                        [](const TempFolder& in, const std::string& out) {
                                            // 10x10 makes 100 samples, so a fitting file has a
                                            // whole number of bytes for a sample, such as 100 or
                                            // 200 in total. With 301 bytes one is left over.
                                            return std::vector<std::string>{
                                                in.Write("odd.raw", std::string(301, 'a')),
                                                "--output", out, "--raw", "10x10"};
                                        },
                                        "holds 301 bytes",
                                        [](const TempFolder& in, const std::string&) {
                                            return Input(in, "odd.raw");
                                        }},
                                    ErrorCase{"OddStep",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // 3 lies within the range from 2 to 4096, so the
                                                  // rule that the step is even is what it breaks.
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  "--output", out,
                                                                                  "--step", "3"};
                                              },
                                              "invalid value \"3\" for --step (allowed: an even "
                                              "whole number from 2 to 4096)",
                                              nullptr},
                                    ErrorCase{"BitsNeitherEightNorSixteen",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  "--output", out,
                                                                                  "--bits", "12"};
                                              },
                                              "invalid value \"12\" for --bits", nullptr},
                                    ErrorCase{"NoThreads",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  "--output", out,
                                                                                  "--threads", "0"};
                                              },
                                              "invalid value \"0\" for --threads", nullptr},
                                    ErrorCase{"UnknownVerticalMode",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--vertical",
                                                      "steep"};
                                              },
                                              "invalid value \"steep\" for --vertical", nullptr},
                                    ErrorCase{"TextureSizeNotAPowerOfTwo",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // 1000 lies within the allowed range but between the
                                                  // powers of two 512 and 1024, so it is refused and
                                                  // not rounded to one of them.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out,
                                                      "--texture-size", "1000"};
                                              },
                                              "invalid value \"1000\" for --texture-size", nullptr},
                                    ErrorCase{"GroundSpacingOfAGeoreferencedModel",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // This row builds its own model because the file
                                                  // needs a georeference: 30 m cells in a projected
                                                  // system.
                                                  std::string path = in.File("utm.tif");
                                                  WriteRaster(path, "GTiff",
                                                              ProjectedModel(21, 21, 30.0,
                                                                             [](int x, int) {
                                                                                 return 10.0 * x;
                                                                             }));
                                                  // The spacing of 5 m contradicts the 30 m that the
                                                  // file states. The tool has to refuse it and not
                                                  // choose between the two, and its message gives the
                                                  // spacing that it found.
                                                  return std::vector<std::string>{
                                                      path, "--output", out, "--ground-spacing",
                                                      "5"};
                                              },
                                              "is georeferenced, 30 x 30 m a sample; "
                                              "--ground-spacing applies only to an input "
                                              "without georeference",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.File("utm.tif");
                                              }},
                                    ErrorCase{"HeightRangeOfSignedSamples",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The two numbers are in order and the option is
                                                  // well formed; the model's signed samples are what
                                                  // the range cannot be mapped to. This is known only
                                                  // after the file has been opened, so the message
                                                  // names the file.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out,
                                                      "--height-range", "0", "100"};
                                              },
                                              "holds Int16 samples; --height-range maps the "
                                              "values of 8- and 16-bit unsigned samples (0 to "
                                              "255, 0 to 65535)",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.File("valid.tif");
                                              }},
                                    ErrorCase{"TwoInputs",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The same file is given twice, so the tool has to
                                                  // count the arguments and not the different files.
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  ValidModel(in),
                                                                                  "--output", out};
                                              },
                                              "more than one input file", nullptr},
                                    ErrorCase{"NoInput",
                                              [](const TempFolder&, const std::string& out) {
                                                  // An option is present, so this is an incomplete
                                                  // command and an error. With no arguments whatever,
                                                  // the tool prints its usage and exits with 0, as a
                                                  // test further down expects.
                                                  return std::vector<std::string>{"--output", out};
                                              },
                                              "no input file given", nullptr},
                                    ErrorCase{"OutputWithView",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--view", "--output", out};
                                              },
                                              "--view imports into the cache folder; --output "
                                              "does not apply to it",
                                              nullptr},
                                    ErrorCase{"TwoInputsAfterTheOptionsEnd",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // --view comes after the -- here, so it is read as a
                                                  // second file name and not as the option. Before the
                                                  // -- the same word would be accepted.
                                                  return std::vector<std::string>{
                                                      "--output", out, "--", ValidModel(in),
                                                      "--view"};
                                              },
                                              "more than one input file", nullptr},
                                    ErrorCase{"TiledWithPatches",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // --tiled and --patches are each valid alone. The
                                                  // refusal is about giving both, so it is known from
                                                  // the options without opening the model.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--tiled",
                                                      "--patches", "10"};
                                              },
                                              "--patches makes a single map of that size; "
                                              "--tiled does not apply with it",
                                              nullptr},
                                    ErrorCase{"SingleWithTiled",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--tiled",
                                                      "--single"};
                                              },
                                              "--single and --tiled ask for different scenes: "
                                              "give one",
                                              nullptr},
                                    ErrorCase{"TiledWithTexture",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The image is a valid texture for a single map, so
                                                  // the combination with --tiled is the cause. Unlike
                                                  // the two rows before it, this refusal names a file,
                                                  // the texture.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--tiled",
                                                      "--texture", ColourImage(in, 3, true, false)};
                                              },
                                              "--texture drapes an image over a single map; a "
                                              "tiled scene is coloured from its heights",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "colour.tif");
                                              }},
                                    ErrorCase{"TiledFromTheSouth",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The same model without --tiled is not what this
                                                  // row rules out: the message limits the refusal to
                                                  // tiled scenes.
                                                  return std::vector<std::string>{
                                                      SouthUpModel(in), "--output", out,
                                                      "--tiled"};
                                              },
                                              "is stored with its rows from the south or its "
                                              "columns from the east, which a tiled scene does "
                                              "not take",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "south-up.tif");
                                              }},
                                    ErrorCase{"UnknownOption",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--fast"};
                                              },
                                              "unknown option --fast", nullptr},
                                    ErrorCase{"UnknownOptionWithATerminalSequence",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // An unknown option is repeated in the message just
                                                  // like a file name, so it has to be escaped in the
                                                  // same way. The cause holds the escaped form in
                                                  // full, and no file is named.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out,
                                                      std::string("--") + kTitleSequence};
                                              },
                                              "unknown option --\\x1b]0;owned\\x07", nullptr},
                                    ErrorCase{"TextureNameWithATerminalSequence",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The last of the places where a name from the
                                                  // command line comes back in a message; the image
                                                  // does not exist, so the name is all that the tool
                                                  // can report.
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      in.File(std::string(kTitleSequence) +
                                                              ".png")};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.File(std::string(kTitleSequenceShown) +
                                                                 ".png");
                                              }},
                                    ErrorCase{"MissingTextureImage",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      Input(in, "photo.tif")};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "photo.tif");
                                              }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Imports a scene, lets a second import into the same folder and under the same name fail, and
// compares the folder's listing and the bytes of the three scene files before and after. This
// holds if new files take the place of the old ones only once the whole import has succeeded.
TEST(ImportOutput, AFailedImportLeavesTheGoodSceneAsItWas) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    // The first import has to work, or the comparison below would hold between missing files; so
    // this is an ASSERT.
    ASSERT_EQ(RunImportTool({model, "--output", folder.Path(), "--name", "scene"}).exitCode, 0);
    std::vector<std::string> before = FolderContents(folder.Path());
    // The contents are kept as bytes and not just as sizes, so an old file that was overwritten
    // with another of equal length would show as well.
    std::string heightmap = FileContents(folder.File("scene.r16"));
    std::string texture = FileContents(folder.File("scene.tga"));
    std::string scene = FileContents(folder.File("scene.scene"));

    // Fails after the heights are made, while the texture is being draped.
    ToolRun failed = RunImportTool({model, "--output", folder.Path(), "--name", "scene",
                                    "--patches", "30", "--texture", folder.File("none.png")});
    // The failed run asked for 30 patches, while the first import took the default size of 42
    // samples a side. A heightmap written too early would therefore differ from the old one in its
    // length and its header line.
    EXPECT_EQ(failed.exitCode, 1);
    std::vector<std::string> after = FolderContents(folder.Path());
    // The listing comes in no particular order, so both lists are sorted before they are compared.
    // A leftover temporary file would make the second one longer.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(FileContents(folder.File("scene.r16")), heightmap);
    EXPECT_EQ(FileContents(folder.File("scene.tga")), texture);
    EXPECT_EQ(FileContents(folder.File("scene.scene")), scene);
}

TEST(ImportOutput, NameIsMadeSafeAndTheSceneNamesItsFiles) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    // Fifty characters over the limit, all of them valid, so the length alone can change this
    // name.
    std::string longName(250, 'a');
    struct NameCase {
        std::string given;
        std::string expected;
    };
    // The space, and the space, bracket and closing bracket around v2, each turn into one
    // underscore: "my valley (v2)" becomes "my_valley__v2_", of the same length. Letters, digits,
    // hyphens and underscores stay, and a name over 200 characters is cut to 200 and not refused.
    for (const NameCase& name :
         {NameCase{"my valley (v2)", "my_valley__v2_"}, NameCase{"ok-name_1", "ok-name_1"},
          NameCase{longName, std::string(200, 'a')}}) {
        ToolRun run = RunImportTool({model, "--output", folder.Path(), "--name", name.given});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string scene = FileContents(folder.File(name.expected + ".scene"));
        // The first line of the scene names the heightmap and the texture, so both have to use the
        // changed name, or the scene could not find its files. Should the file be missing, find
        // gives npos, the sum wraps to 0, and the empty text fails the comparison.
        EXPECT_EQ(scene.substr(0, scene.find('\n') + 1),
                  name.expected + ".r16 42 42 2 " + name.expected + ".tga\n");
    }
    // Without --name, the input's base name.
    ASSERT_EQ(RunImportTool({model, "--output", folder.Path()}).exitCode, 0);
    // The model is valid.tif, so the name becomes "valid", without the ending.
    EXPECT_FALSE(FileContents(folder.File("valid.scene")).empty());
}

// 16-bit samples by default, 8-bit with --bits 8: the heightmap's name tells the viewer which,
// the scene and the summary name it, and the bytes are the same heights at their resolution.
TEST(ImportOutput, BitsChooseTheHeightmapsSamplesAndName) {
    // The model lies in a folder of its own, so that the listing of an output folder holds nothing
    // but what the import wrote.
    TempFolder inputs;
    std::string model = ValidModel(inputs);
    struct BitsCase {
        std::vector<std::string> options;
        const char* file;
        std::size_t bytes;
    };
    // The map has 42 x 42 = 1764 samples, which take 3528 bytes at 16 bits and 1764 at 8. The
    // order of the rows matters: the comparisons after the loop take the first two scenes as
    // 16-bit and the third as 8-bit.
    const std::vector<BitsCase> cases = {{{}, "valid.r16", 42 * 42 * 2},
                                         {{"--bits", "16"}, "valid.r16", 42 * 42 * 2},
                                         {{"--bits", "8"}, "valid.raw", 42 * 42}};
    std::vector<ImportedScene> scenes;
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder;
        std::vector<std::string> arguments = {model, "--output", folder.Path()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolRun run = RunImportTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> files = FolderContents(folder.Path());
        std::sort(files.begin(), files.end());
        // The full listing is compared, so the font and options files that go with a scene are
        // expected too, and a heightmap of the other sample size must not be there.
        EXPECT_EQ(files, (std::vector<std::string>{"baseFont.tga", "options.txt", c.file,
                                                   "valid.scene", "valid.tga"}));
        EXPECT_EQ(FileContents(folder.File(c.file)).size(), c.bytes);
        std::string sceneFile = FileContents(folder.File("valid.scene"));
        EXPECT_EQ(sceneFile.substr(0, sceneFile.find('\n') + 1),
                  std::string(c.file) + " 42 42 2 valid.tga\n");
        EXPECT_NE(run.out.find("/" + std::string(c.file) + ", valid.tga"), std::string::npos)
            << run.out;
        ImportedScene scene;
        std::string failure;
        // ASSERT ends the test on a failure, so after the loop there are exactly three scenes and
        // the fixed indices below are valid.
        ASSERT_TRUE(LoadImportedScene(folder.Path(), "valid", &scene, &failure)) << failure;
        scenes.push_back(scene);
    }
    // The default has to match --bits 16 sample for sample, not just in the size of the file.
    EXPECT_EQ(scenes[0].heights, scenes[1].heights);
    int fractional = 0;
    for (std::size_t i = 0; i < scenes[0].heights.size(); ++i) {
        double fine = scenes[0].heights[i];
        // Both scenes round the same height: to a whole unit in 8 bits, up to 0.5 off, and to
        // 1/256 in 16 bits, up to 1/512 off. The two can therefore differ by at most the sum of
        // these.
        EXPECT_NEAR(scenes[2].heights[i], fine, 0.5 + 1.0 / 512.0) << i;
        // Counts the heights that lie between whole units, which 16-bit samples can hold and 8-bit
        // ones cannot. Without this check, 16-bit files filled with whole heights would pass the
        // comparison above.
        fractional += fine != std::round(fine) ? 1 : 0;
    }
    EXPECT_GT(fractional, 0) << "16-bit heights finer than whole units";
}

// An import whose memory would exceed half the machine's is refused at once, before any work,
// naming what it would need; the patch count is chosen from this machine's memory so that it
// exceeds that half.
TEST(ImportMemory, AnImportOverHalfTheMachinesMemoryIsRefusedBeforeWork) {
    // The physical memory in bytes, pages times page size, worked out as a double so that the
    // product cannot overflow an integer type.
    double machine = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // The viewer holds about 220 bytes a patch; the largest square the options allow is 8100
    // patches a side within the importer's map size limit.
    int patches = static_cast<int>(std::ceil(std::sqrt(machine / 2.0 / 200.0)));
    // The count above divides by 200 bytes a patch, below the real figure of about 220, and so
    // lands above half the memory. With 16 GiB, half is 8,589,934,592 bytes; divided by 200 and
    // rooted this gives 6553.6, so 6554 patches a side. Above about 24 GiB the count passes 8100,
    // where the map size limit would refuse the import first, so the test is skipped.
    if (patches > 8100) {
        GTEST_SKIP() << "this machine's " << machine / (1 << 30)
                     << " GiB hold the largest import the options allow";
    }
    TempFolder inputs;
    TempFolder output;
    // steady_clock is not moved by changes to the system's time, so the measured span cannot jump.
    auto started = std::chrono::steady_clock::now();
    ToolRun run = RunImportTool(
        {ValidModel(inputs), "--output", output.Path(), "--patches", std::to_string(patches)});
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exitCode, 1);
    // The file is named without its folder here: the text is searched for and not anchored, so the
    // path in front of it does not matter.
    EXPECT_NE(run.err.find("valid.tif: would need about "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("more than half of this machine's"), std::string::npos) << run.err;
    EXPECT_TRUE(FolderContents(output.Path()).empty());
    // A generous bound. It is meant to tell a refusal made from the numbers alone from an import
    // that first builds a map of this size.
    EXPECT_LT(seconds, 20.0);
}

// An output more than four times the input's resolution along a side is imported with a
// warning that says so; up to four times, without one.
TEST(ImportMemory, EnlargingMoreThanFourTimesWarns) {
    TempFolder inputs;
    TempFolder output;
    std::string model = ValidModel(inputs);
    struct Case {
        const char* patches;
        bool warns;
    };
    // The input has 21 samples a side, so four times is 84. A patch takes two steps, so 40 patches
    // make 40 x 2 + 1 = 81 samples, just below, and 60 make 121, above it.
    for (const Case& c : {Case{"40", false}, Case{"60", true}}) {
        SCOPED_TRACE(c.patches);
        ToolRun run = RunImportTool({model, "--output", output.Path(), "--patches", c.patches});
        // A warning must not turn into a failure, so both runs have to end with 0. They write to
        // the same folder, the second over the first.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The whole sentence is looked for, with the input's path and both sizes, so a warning
        // with wrong numbers does not count as this one.
        bool warned = run.err.find("veltra-import: warning: " + model +
                                   ": the map is 121 x 121 samples, more than 4 times the "
                                   "input's 21 x 21") != std::string::npos;
        if (c.warns) {
            EXPECT_TRUE(warned) << run.err;
        } else {
            // Looks for the bare word, so that the smaller map has to come without a warning of
            // any kind and not just without this one.
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
    }
}

// --band N imports that one band of a colour image as heights, as the refusal offers: band b
// of the fixture holds the first band's values plus 10 (b - 1).
TEST(ImportBands, BandNImportsThatBandOfAColourImage) {
    TempFolder inputs;
    std::string photograph = ColourImage(inputs, 3, true, false);
    struct Case {
        const char* band;
        double lowest;
        double highest;
    };
    // The first and the last band are tried. Band 3 adds 20 to the first band's 0 to 191, which
    // gives 20 to 211, so taking the wrong band would show in both numbers.
    for (const Case& c : {Case{"1", 0.0, 191.0}, Case{"3", 20.0, 211.0}}) {
        SCOPED_TRACE(c.band);
        TempFolder output;
        ToolRun run = RunImportTool({photograph, "--output", output.Path(), "--band", c.band});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The lowest height is the first number after the label; the highest is checked separately
        // in the text that follows it. "input units" shows that the band's values are taken as
        // they are.
        EXPECT_EQ(SummaryNumber(run.out, "Heights: "), c.lowest) << run.out;
        EXPECT_NE(
            run.out.find(" to " + std::to_string(static_cast<int>(c.highest)) + " (input units)"),
            std::string::npos)
            << run.out;
        ImportedScene scene;
        std::string failure;
        // Without --name the scene is called after the input, colour.tif.
        EXPECT_TRUE(LoadImportedScene(output.Path(), "colour", &scene, &failure)) << failure;
    }
}

// Every value an option refuses is answered with what it allows.
TEST(ImportOptions, EveryInvalidValueSaysWhatIsAllowed) {
    TempFolder inputs;
    std::string model = ValidModel(inputs);
    struct Case {
        const char* option;
        const char* value;
        const char* allowed;
        // The value as the message shows it, when not as given.
        const char* shown = nullptr;
    };
    // The values sit where a single condition fails: 8193 is one above the largest patch count,
    // 5000 is even but above 4096, 16384 is a power of two but above 8192, and 0 is one below the
    // smallest band, patch and thread counts. For the spacing, 0, a negative number and infinity
    // are refused alike.
    const Case cases[] = {
        {"--patches", "0", "a whole number from 1 to 8192"},
        {"--patches", "8193", "a whole number from 1 to 8192"},
        {"--step", "5000", "an even whole number from 2 to 4096"},
        {"--vertical", "-2", "auto, fit, true or a number above 0"},
        {"--texture-size", "16384", "a power of two from 2 to 8192"},
        {"--raw", "10by10", "WIDTHxHEIGHT, each from 1 to 1048576"},
        {"--byte-order", "middle", "little or big"},
        {"--band", "0", "a band number from 1"},
        {"--units", "feet", "auto or metres"},
        {"--bits", "12", "8 or 16"},
        {"--threads", "0", "a whole number from 1 to 256"},
        {"--name", "", "a name of 1 to 200 characters"},
        {"--patches", kTitleSequence, "a whole number from 1 to 8192", kTitleSequenceShown},
        {"--ground-spacing", "0", "a number of metres above 0"},
        {"--ground-spacing", "-30", "a number of metres above 0"},
        {"--ground-spacing", "inf", "a number of metres above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ToolRun run = RunImportTool({model, c.option, c.value});
        EXPECT_EQ(run.exitCode, 1);
        // The whole of standard error is compared and not just a part, so the wording, the order
        // of its parts and the single line are all fixed here. A row without `shown` expects its
        // value unchanged.
        EXPECT_EQ(run.err, std::string("veltra-import: invalid value \"") +
                               (c.shown != nullptr ? c.shown : c.value) + "\" for " + c.option +
                               " (allowed: " + c.allowed + ")\n");
    }
    // The option is the last word, so there is nothing to take as its value. The message differs
    // from the one for a wrong value, but gives the same allowed range.
    ToolRun missing = RunImportTool({model, "--patches"});
    EXPECT_EQ(missing.err, "veltra-import: --patches needs a value (a whole number from 1 to "
                           "8192)\n");
    // The height range takes its two numbers as two words.
    const std::vector<std::string> ranges[] = {{"300", "100"}, {"5", "5"}, {"low", "100"}};
    // The three pairs are reversed, equal and not a number. The equal pair shows that LOW has to
    // lie strictly below HIGH, since a range of no width could not be mapped.
    for (const std::vector<std::string>& range : ranges) {
        ToolRun run = RunImportTool({model, "--height-range", range[0], range[1]});
        EXPECT_EQ(run.exitCode, 1);
        // The message quotes both words together, joined by a space, because the pair as a whole
        // is what is wrong.
        EXPECT_EQ(run.err, "veltra-import: invalid value \"" + range[0] + " " + range[1] +
                               "\" for --height-range (allowed: two numbers of metres, LOW "
                               "below HIGH)\n");
    }
    // One number is there and the other is not. The message has to say that two values are needed,
    // and not treat 100 as a wrong one.
    ToolRun half = RunImportTool({model, "--height-range", "100"});
    EXPECT_EQ(half.err, "veltra-import: --height-range needs 2 values (two numbers of metres, "
                        "LOW below HIGH)\n");
}

// The scene opens ready to fly: its start view frames the whole map from the south looking
// north and down, its view depth reaches the farthest corner, the lod renderer is chosen above
// 1024 patches; the texture has at least 1024 texels a side. It keeps the camera 2 units above
// the ground, has a sky, flies across the longer side in 20 s at a speed that follows the
// height, and leaves out the reference grid.
TEST(ImportOutput, TheSceneFramesTheMapAndChoosesItsRendererAndTexture) {
    TempFolder folder;
    RasterContent raster;
    raster.width = 90;
    raster.height = 30;
    for (int z = 0; z < 30; ++z) {
        for (int x = 0; x < 90; ++x) {
            // A block 40 high stands in the north-west corner, and the rest rises eastwards to 0.5
            // x 89 = 44.5. There is high ground at both ends of the map, so a start view or view
            // depth worked out from one side alone would fall short.
            raster.values.push_back(x < 20 && z < 10 ? 40.0 : 0.5 * x);
        }
    }
    std::string model = folder.File("wide.tif");
    ASSERT_TRUE(WriteRaster(model, "GTiff", raster));
    struct Case {
        std::vector<std::string> options;
        TerrainRenderer renderer;
        int textureSide;
    };
    // The map is three times as long as it is wide. With 54 patches along the long side there are
    // about 54 x 18 = 972 in all, below 1024; with 58 there are at least 58 x 19 = 1102, above it.
    // The last row shows that a texture size given by the user overrides the minimum of 1024.
    const std::vector<Case> cases = {
        {{}, TerrainRenderer::Designed, 1024},
        {{"--patches", "54"}, TerrainRenderer::Designed, 1024},
        {{"--patches", "58"}, TerrainRenderer::Lod, 1024},
        {{"--texture-size", "64"}, TerrainRenderer::Designed, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "defaults" : c.options[1]);
        // The folder is the same for all rows, so a later import replaces the earlier scene; it is
        // loaded again within the same pass of the loop.
        std::vector<std::string> arguments = {model, "--output", folder.File("out")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolRun run = RunImportTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ImportedScene scene;
        std::string failure;
        ASSERT_TRUE(LoadImportedScene(folder.File("out"), "wide", &scene, &failure)) << failure;
        const SceneSettings& settings = scene.settings;
        // These settings are optional values, and the lines below read them without a further
        // check, so the test has to stop here when one is missing.
        ASSERT_TRUE(settings.startPosition && settings.startTarget && settings.viewDepth);
        const SettingPoint& eye = *settings.startPosition;
        const SettingPoint& target = *settings.startTarget;
        // The view aims at the middle of the map, half its extent along each ground axis; index 1
        // is the height.
        EXPECT_FLOAT_EQ(target[0], scene.ExtentX() / 2.0f);
        EXPECT_FLOAT_EQ(target[2], scene.ExtentZ() / 2.0f);
        // South of the map (z beyond its south edge), straight across from the target, above.
        EXPECT_FLOAT_EQ(eye[0], target[0]);
        // z grows towards the south, so a value beyond the map's extent is outside its south edge,
        // and looking from there at the centre is looking north.
        EXPECT_GT(eye[2], static_cast<float>(scene.ExtentZ()));
        EXPECT_GT(eye[1], target[1]);
        std::vector<double> covered = scene.Covered();
        float highest = static_cast<float>(*std::max_element(covered.begin(), covered.end()));
        // Goes through the eight corners of the box around the terrain: two values of x, of z and
        // of y, from the ground level 0 to the highest sample. The farthest point of a box from an
        // outside viewer is one of its corners, so the view depth reaches the whole map if it
        // reaches these.
        for (float x : {0.0f, static_cast<float>(scene.ExtentX())}) {
            for (float z : {0.0f, static_cast<float>(scene.ExtentZ())}) {
                for (float y : {0.0f, highest}) {
                    float distance = std::hypot(x - eye[0], y - eye[1], z - eye[2]);
                    EXPECT_GE(*settings.viewDepth, distance);
                }
            }
        }
        ASSERT_TRUE(settings.renderer);
        EXPECT_EQ(*settings.renderer, c.renderer)
            << scene.patchesAcross << " x " << scene.patchesDown << " patches";
        EXPECT_EQ(scene.textureWidth, c.textureSide);
        ASSERT_TRUE(settings.groundClearance);
        EXPECT_FLOAT_EQ(*settings.groundClearance, 2.0f);
        EXPECT_EQ(settings.sky, true);
        ASSERT_TRUE(settings.speed);
        // x is the longer side of this map, so crossing it in 20 seconds takes a twentieth of its
        // extent a second.
        EXPECT_FLOAT_EQ(*settings.speed, scene.ExtentX() / 20.0f);
        EXPECT_EQ(settings.speedFollowsHeight, true);
        EXPECT_EQ(settings.grid, false);
        std::string text = FileContents(folder.File("out/wide.scene"));
        // The expected number is written by the same function that formats settings, so the
        // comparison with the file's text does not depend on how many digits a float is given.
        std::string speed = FormatSettingValue(kSpeedSetting, scene.ExtentX() / 20.0f);
        // The five lines are looked for as one block, which fixes their order and leaves no room
        // for another setting between them.
        EXPECT_NE(text.find("\nground-clearance 2\nsky on\nspeed " + speed +
                            "\nspeed-follows-height on\ngrid off\n"),
                  std::string::npos)
            << text;
        // The summary has to give the same speed in the same digits as the scene file, so a user
        // can find the number again there.
        EXPECT_NE(run.out.find("\nFlying: speed " + speed +
                               " units a second following the height, ground clearance 2, sky "
                               "on, grid off\n"),
                  std::string::npos)
            << run.out;
    }
}

// --print-scene: standard output holds the written scene file's full path alone, for a script
// to read; the summary, the same as without the option, goes to standard error.
TEST(ImportOutput, PrintSceneGivesTheScenesPathAloneAndTheSummaryOnStandardError) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    // The extra "/." tests that the printed path is a tidied one: the expected path below has no
    // such part, though both lead to the same folder.
    std::string output = folder.Path() + "/./out";
    ToolRun printed = RunImportTool({model, "--output", output, "--print-scene"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    std::string scene = folder.File("out/valid.scene");
    // Compared in full, so standard output holds one path and one newline. A script that captures
    // it gets the path with nothing to cut away.
    EXPECT_EQ(printed.out, scene + "\n");
    EXPECT_FALSE(FileContents(scene).empty());
    // The same import again without the option, over the files of the first one, to get the
    // summary that the first run should have printed on its other stream.
    ToolRun summarised = RunImportTool({model, "--output", output});
    ASSERT_EQ(summarised.exitCode, 0) << summarised.err;
    EXPECT_NE(summarised.out.find("\nView it: "), std::string::npos) << summarised.out;
    // The two runs have to print the same text byte for byte, so the summary cannot hold anything
    // that changes between runs, such as a time taken.
    EXPECT_EQ(printed.err, summarised.out);
}

// --view with --print-scene imports into the cache folder as --view does, or re-uses the
// unchanged import there, and prints the scene file's full path alone on standard output in
// place of starting the viewer; the summary, or the re-use, goes to standard error. After --,
// the input is read as FILE.
TEST(ImportOutput, ViewWithPrintSceneGivesTheCachedScenesPathInPlaceOfTheViewer) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    std::string cache = folder.File("cache");
    std::string started = folder.File("viewer-started");
    std::string viewer = folder.Write("viewer", "#!/bin/sh\ntouch '" + started + "'\n");
    // The script has to be executable. Otherwise a tool that did try to start it would fail to do
    // so, and the missing marker would prove nothing.
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    ToolLaunch launch;
    // The cache is moved into the test's own folder, so that the user's real cache is neither read
    // nor written, and the first run is sure to find it empty.
    launch.environment = {"XDG_CACHE_HOME=" + cache, "VELTRA_VIEWER=" + viewer};
    std::string scene = cache + "/veltra/valid/valid.scene";
    // The first pass imports, and the second finds that import in the cache. Both have to print
    // the same path, so a script need not know which of the two happened.
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "first");
        ToolRun run = RunImportTool({"--view", "--print-scene", "--", model}, launch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, scene + "\n");
        EXPECT_FALSE(FileContents(scene).empty());
        // The line names the model and the cache folder in full. It must be there on the second
        // pass and absent on the first.
        bool reused = run.err.find("Re-using the import of " + model + " in " + cache +
                                   "/veltra/valid\n") != std::string::npos;
        EXPECT_EQ(reused, again) << run.err;
        // The hint "View it" belongs to the summary of a fresh import, so it marks the first pass
        // and is absent when the cache is used.
        EXPECT_EQ(run.err.find("\nView it: ") != std::string::npos, !again) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(started));
}

// Every argument after -- is the input file, an option's name too; before it, as ever, options.
TEST(ImportOptions, AfterTheEndOfTheOptionsEveryArgumentIsTheFile) {
    // Calls the parser directly and not the tool, since what matters is how the words are sorted
    // into options and file; none of the files named here exists.
    struct Case {
        std::vector<const char*> arguments;
        const char* input;
        bool view;
    };
    // A name that begins with a hyphen, an option's name and a second -- are all read as the file
    // once -- has been seen. In the last row nothing follows the --, so the file given before it
    // stands.
    const Case cases[] = {
        {{"--view", "--", "-hill.tif"}, "-hill.tif", true},
        {{"--", "--view"}, "--view", false},
        {{"--", "--"}, "--", false},
        {{"dem.tif", "--"}, "dem.tif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ImportOptions options;
        std::string reason;
        // The list holds the arguments without the program's name in front.
        ASSERT_TRUE(ParseImportOptions(static_cast<int>(c.arguments.size()), c.arguments.data(),
                                       &options, &reason))
            << reason;
        EXPECT_EQ(options.input, c.input);
        EXPECT_EQ(options.view, c.view);
    }
}

// The lines of `text` that are not empty, from the one after the first that ends with `after`
// to the one before the next that starts with `until`, each without `prefix`, the manual
// page's "\-" read as "-".
std::vector<std::string> ListedLines(const std::string& text, const std::string& after,
                                     const std::string& until, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t at = text.find(after);
    if (at == std::string::npos) {
        // An empty list makes the comparison in the caller fail, so a heading that was reworded is
        // reported and not passed over.
        return lines;
    }
    // The search for the end of the line starts at the last character of `after` and not behind
    // it, so a heading that itself ends in a newline is handled too: its own newline is then the
    // one found. The list begins with the character after it.
    std::istringstream rest(text.substr(text.find('\n', at + after.size() - 1) + 1));
    // Stops at the first line that begins with `until`, or at the end of the text when no line
    // does; in that case the text after the list is taken in as well, and the comparison with the
    // table fails.
    for (std::string line; std::getline(rest, line) && line.rfind(until, 0) != 0;) {
        if (line.empty()) {
            continue;
        }
        for (std::size_t dash = line.find("\\-"); dash != std::string::npos;
             dash = line.find("\\-", dash)) {
            // Removes the backslash and keeps the hyphen, so "a\-b" becomes "a-b". The next search
            // starts at the same place, which now holds the hyphen, so it moves on to the
            // following pair.
            line.erase(dash, 1);
        }
        // A line without the prefix is kept whole and not dropped, so a badly indented entry shows
        // up as a difference in the comparison.
        lines.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    }
    return lines;
}

// The formats the importer opens are the ones --help, the manual page, the README and the
// Windows users' README.txt list, in the same words and order.
TEST(ImportUsage, HelpManualPageAndReadmeListTheFormatsOpened) {
    int count = 0;
    // The importer's own table is the reference for the four texts. The function returns its first
    // entry and gives the length through the pointer.
    const InputFormat* formats = InputFormats(&count);
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        names.push_back(formats[index].name);
    }
    ToolRun help = RunImportTool({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // Comparing the two lists checks wording, order and number at once, so a format that was added
    // to the table but not to the help text fails here.
    EXPECT_EQ(ListedLines(help.out, "read through GDAL:", "or, with --raw", "  "), names)
        << help.out;
    // The page is read from the source tree as the template from which the installed one is made,
    // so the test needs no installation.
    std::string page =
        FileContents(std::string(VELTRA_SOURCE_DIR) + "/packaging/veltra-import.1.in");
    // The heading takes in the two formatting commands that follow it, so that they are not read
    // as formats; the list then ends at the command that closes the block.
    EXPECT_EQ(
        ListedLines(page, "is read through GDAL in one of these formats:\n.RS\n.nf", ".fi", ""),
        names);
    // The README lists the formats as bullets, so the hyphen and space are the prefix to take off.
    std::string readme = FileContents(std::string(VELTRA_SOURCE_DIR) + "/README.md");
    EXPECT_EQ(ListedLines(readme, "converts them):", "and headerless", "- "), names);
    std::string windowsReadme =
        FileContents(std::string(VELTRA_SOURCE_DIR) + "/packaging/windows/README.txt.in");
    EXPECT_EQ(ListedLines(windowsReadme, "The formats:", "Or run the importer", "    "), names);
}

// The options a manual page's OPTIONS section describes: the names on each line after .TP.
std::set<std::string> OptionsOfThePage(const std::string& page) {
    // The page must have the section: with no match the position would be npos, and substr would
    // throw. The caller checks for it first.
    std::size_t start = page.find("\n.SH OPTIONS\n");
    // The next section heading ends the part to read. When there is none, the length passed to
    // substr is larger than what is left, and it takes everything to the end of the page.
    std::size_t end = page.find("\n.SH ", start + 1);
    std::istringstream lines(page.substr(start, end - start));
    // A name counts only at the start of the line or after a space or comma. Without that
    // condition the "-size" inside "--texture-size" could be taken for an option of its own. The
    // second group holds the name without the character before it.
    const std::regex option("(^|[ ,])(--?[a-z][a-z-]*)");
    std::set<std::string> options;
    std::string previous;
    // `previous` is set in the loop's last part, so it is also updated for lines that are skipped.
    // Only the line directly below a .TP is a heading of an option; options mentioned in the
    // running text do not count.
    for (std::string line; std::getline(lines, line); previous = line) {
        if (previous != ".TP") {
            continue;
        }
        // The page writes hyphens as "\-", which the pattern would not match, so they are turned
        // back first. This must be done before the iterator is made, as it points into `line`.
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        for (std::sregex_iterator match(line.begin(), line.end(), option), last; match != last;
             ++match) {
            // From "-o, --output" this takes both "-o" and "--output". Being a set, the result
            // holds a name once, even when two headings mention it.
            options.insert((*match)[2]);
        }
    }
    return options;
}

// The manual page describes exactly the options the importer declares, short names too (the
// installed page is held to --help as well, in the packaging tests).
TEST(ImportUsage, TheManualPageDescribesExactlyTheDeclaredOptions) {
    std::set<std::string> declared;
    int count = 0;
    const ImportOption* table = ImportOptionTable(&count);
    for (int index = 0; index < count; ++index) {
        declared.insert(table[index].name);
        // Not all options have a short name; a null pointer marks those without one, and a string
        // must not be made from it.
        if (table[index].shortName != nullptr) {
            declared.insert(table[index].shortName);
        }
    }
    std::string page =
        FileContents(std::string(VELTRA_SOURCE_DIR) + "/packaging/veltra-import.1.in");
    // Guards the helper, which needs the section to exist, and gives a clear failure when the
    // heading has been renamed.
    ASSERT_NE(page.find("\n.SH OPTIONS\n"), std::string::npos);
    // The sets have to be equal, so the check works both ways: an option missing from the page
    // fails, and so does one that the page still describes after it was removed.
    EXPECT_EQ(OptionsOfThePage(page), declared);
}

// Outside names in the summary and in --print-scene's path are escaped: no terminal sequence
// reaches the terminal, and the "View it" line still works when pasted into bash.
TEST(ImportOutput, OutsideNamesInTheSummaryAreEscaped) {
    TempFolder folder;
    // The name has a space as well as the control bytes, so the pasted line has to be quoted
    // properly and not just freed of escapes.
    std::string hostile = std::string("in ") + kTitleSequence;
    std::string shown = std::string("in ") + kTitleSequenceShown;
    std::filesystem::create_directory(folder.File(hostile));
    std::string model = folder.File(hostile + "/valid.tif");
    // The helper writes to the top folder, so the finished model is moved into the folder with the
    // awkward name afterwards.
    std::filesystem::rename(ValidModel(folder), model);
    std::string output = folder.File(hostile + "/out");
    ToolLaunch launch;
    // The viewer the pasted line starts: ls, which shows that the line found the scene.
    launch.environment = {"VELTRA_VIEWER=/bin/ls"};
    ToolRun run = RunImportTool({model, "--output", output}, launch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    // Here the awkward part is a folder in the middle of the path and not the file's own name, so
    // the path has to be escaped as a whole.
    EXPECT_NE(run.out.find("Input: " + folder.File(shown) + "/valid.tif, 21 x 21"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Written: " + folder.File(shown) + "/out/valid.r16"), std::string::npos)
        << run.out;
    std::size_t view = run.out.find("View it: ");
    ASSERT_NE(view, std::string::npos) << run.out;
    // 9 is the length of "View it: ", so this cuts out the command itself, from behind the label
    // up to the end of its line.
    std::string line = run.out.substr(view + 9, run.out.find('\n', view) - view - 9);
    // $'...' is bash's form of quoting in which \x1b stands for the byte itself. It lets the line
    // be plain to look at and still lead to the real folder, which the escaped form used elsewhere
    // in the summary would not.
    EXPECT_NE(line.find("$'"), std::string::npos) << line;
    // The line goes through bash by name, because a plain POSIX shell need not know this form of
    // quoting. It is quoted once more so that it reaches bash as a single argument.
    CommandResult pasted = RunShell("bash -c " + Quoted(line));
    EXPECT_EQ(pasted.exitCode, 0) << line;
    // ls repeats the name of a file it is given, so this output means that the viewer was handed
    // the bare name and found the file in the folder it was started in. A path that did not lead
    // to the scene would make ls fail.
    EXPECT_EQ(pasted.output, "valid.scene\n") << line;

    ToolRun printed = RunImportTool({model, "--output", output, "--print-scene"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    // With --print-scene the path is escaped too, so for such a name the printed text is the shown
    // form and not the bytes of the real path.
    EXPECT_EQ(printed.out, folder.File(shown) + "/out/valid.scene\n");
    EXPECT_EQ(printed.err.find('\x1b'), std::string::npos) << printed.err;
}

// Run with no arguments at all, the tool prints its usage, as --help does, and writes nothing.
TEST(ImportUsage, NoArgumentsPrintTheUsage) {
    ToolRun help = RunImportTool({"--help"});
    ToolRun bare = RunImportTool({});
    // Exit code 0, as for --help: calling the tool bare is treated as asking how to use it. An
    // option without an input file is an error, as the NoInput row above has it.
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.err, "");
    EXPECT_EQ(bare.out.rfind("Usage: veltra-import", 0), 0u) << bare.out;
    // Comparing with the output of --help means that the text is held to one version, whichever
    // way the user asks for it.
    EXPECT_EQ(bare.out, help.out);
}

// Looks for the names in the help text as plain pieces of text. The list is written out here and
// not taken from the option table, so a new option has to be added by hand to be looked for.
TEST(ImportUsage, HelpNamesEveryOption) {
    ToolRun run = RunImportTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // "--texture " carries a space at its end because "--texture-size" would otherwise satisfy the
    // search for the shorter name.
    for (const char* option :
         {"--view", "--output", "--name", "--patches", "--step", "--bits", "--vertical", "--units",
          "--band", "--texture ", "--texture-size", "--raw", "--byte-order", "--threads",
          "--print-scene", "--help", "--ground-spacing", "--height-range"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

} // namespace
