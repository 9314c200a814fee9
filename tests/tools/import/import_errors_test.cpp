#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A small valid model in `folder`.
std::string ValidModel(const TempFolder& folder) {
    RasterContent raster;
    raster.width = 21;
    raster.height = 21;
    raster.type = GDT_Int16;
    for (int i = 0; i < 21 * 21; ++i) {
        raster.values.push_back(i % 37);
    }
    std::string path = folder.File("valid.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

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
        raster.values.push_back(values[i % values.size()]);
    }
    std::string path = folder.File(name);
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

// A VRT whose band is the bytes of another file read as samples.
std::string RawBandVrt(const TempFolder& folder) {
    folder.Write("private.txt", std::string(64, 'p'));
    return folder.Write("raw.vrt",
                        "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                        "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">"
                        "<SourceFilename relativeToVRT=\"1\">private.txt</SourceFilename>"
                        "<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
                        "<LineOffset>8</LineOffset></VRTRasterBand></VRTDataset>\n");
}

// An ordinary VRT mosaic whose one source is the raw band VRT.
std::string MosaicOfRawBand(const TempFolder& folder) {
    RawBandVrt(folder);
    return folder.Write("mosaic.vrt",
                        "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">"
                        "<VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>"
                        "<SourceFilename relativeToVRT=\"1\">raw.vrt</SourceFilename>"
                        "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
}

std::string Fifo(const TempFolder& folder, const char* name) {
    std::string path = folder.File(name);
    return mkfifo(path.c_str(), 0644) == 0 ? path : "";
}

// A valid model that only its owner may read, in folders the tool (run as an ordinary user
// when the test is root) may enter and write to.
std::string UnreadableModel(const TempFolder& folder, const std::string& output) {
    std::string path = ValidModel(folder);
    chmod(path.c_str(), 0);
    chmod(folder.Path().c_str(), 0755);
    chmod(output.c_str(), 0777);
    return path;
}

struct ErrorCase {
    const char* name;
    // The arguments, given the inputs' folder and the output folder.
    std::function<std::vector<std::string>(const TempFolder&, const std::string&)> arguments;
    // What the message must name.
    const char* cause;
    // The file the message must name ("" when it names no file).
    std::function<std::string(const TempFolder&, const std::string&)> subject;
    // Run as an ordinary user, to whom file modes apply even when the test is root.
    bool unprivileged = false;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ImportErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ImportErrors, OneLineNamingTheCauseExitOneAndNothingWritten) {
    TempFolder inputs;
    TempFolder output;
    ToolLaunch launch;
    launch.unprivileged = GetParam().unprivileged;
    ToolRun run = RunImportTool(GetParam().arguments(inputs, output.Path()), launch);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("veltra-import: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().cause), std::string::npos) << run.err;
    if (GetParam().subject) {
        EXPECT_NE(run.err.find(GetParam().subject(inputs, output.Path()) + ": "), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(FolderContents(output.Path()).empty());
}

std::string Input(const TempFolder& inputs, const char* name) {
    return inputs.File(name);
}

INSTANTIATE_TEST_SUITE_P(Table, ImportErrors,
                         ::testing::
                             Values(ErrorCase{"MissingFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      Input(in, "none.tif"), "--output", out};
                                              },
                                              "no such file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "none.tif");
                                              }},
                                    ErrorCase{"NotARaster",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      in.Write("notes.tif", "just words\n"),
                                                      "--output", out};
                                              },
                                              "not a raster",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "notes.tif");
                                              }},
                                    ErrorCase{"EmptyFile",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      in.Write("empty.tif", ""), "--output", out};
                                              },
                                              "empty",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "empty.tif");
                                              }},
                                    ErrorCase{"InputIsAFolder",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{in.Path(),
                                                                                  "--output", out};
                                              },
                                              "is a folder",
                                              [](const TempFolder& in, const std::string&) {
                                                  return in.Path();
                                              }},
                                    ErrorCase{"UnreadableFile",
                                              [](const TempFolder& in, const std::string& out) {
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
                                                  return std::vector<std::string>{
                                                      Fifo(in, "pipe.tif"), "--output", out};
                                              },
                                              "is a FIFO (a named pipe), not a file",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "pipe.tif");
                                              }},
                                    ErrorCase{"FifoAsRaw",
                                              [](const TempFolder& in, const std::string& out) {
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
                                                  return std::vector<std::string>{"/dev/zero",
                                                                                  "--output", out};
                                              },
                                              "is a device, not a file",
                                              [](const TempFolder&, const std::string&) {
                                                  return std::string("/dev/zero");
                                              }},
                                    ErrorCase{"EveryHeightInfinite",
                                              [](const TempFolder& in, const std::string& out) {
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
                                                  std::string grid =
                                                      "ncols 3\nnrows 3\nxllcorner 0\n"
                                                      "yllcorner 0\ncellsize ";
                                                  std::string rows = "\n1 2 3\n4 5 6\n7 8 9\n";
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
                                                  return std::vector<std::string>{
                                                      RawBandVrt(in), "--output", out};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "raw.vrt");
                                              }},
                                    ErrorCase{"VrtMosaicOfARawBand",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      MosaicOfRawBand(in), "--output", out};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "mosaic.vrt");
                                              }},
                                    ErrorCase{"VrtRawBandAsTexture",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--texture",
                                                      RawBandVrt(in)};
                                              },
                                              "is a VRT with a raw band",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "raw.vrt");
                                              }},
                                    ErrorCase{"TruncatedRaster",
                                              [](const TempFolder& in, const std::string& out) {
                                                  // The real model cut off in its samples: the
                                                  // header reads, the rows fail.
                                                  std::string whole =
                                                      Contents(SampleDem("olinda_dem_utm25s.tif"));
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
                                                  return std::vector<std::string>{AllNodata(in),
                                                                                  "--output", out};
                                              },
                                              "only nodata",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "void.tif");
                                              }},
                                    ErrorCase{"TooLargeToResample",
                                              [](const TempFolder& in, const std::string& out) {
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
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output",
                                                      in.Write("file", "x")};
                                              },
                                              "is not a folder",
                                              [](const TempFolder& in, const std::string&) {
                                                  return Input(in, "file");
                                              }},
                                    ErrorCase{
                                        "OutputFolderMissing",
                                        [](const TempFolder& in, const std::string& out) {
                                            return std::vector<std::string>{
                                                ValidModel(in), "--output", out + "/gone"};
                                        },
                                        "is not a folder",
                                        [](const TempFolder&, const std::string& out) {
                                            return out + "/gone";
                                        }},
                                    ErrorCase{
                                        "ByteOrderWithoutRaw",
                                        [](const TempFolder& in, const std::string& out) {
                                            return std::vector<std::string>{ValidModel(in),
                                                                            "--output", out,
                                                                            "--byte-order", "big"};
                                        },
                                        "--byte-order applies only to --raw", nullptr},
                                    ErrorCase{
                                        "RawSizeDoesNotMatch",
                                        [](const TempFolder& in, const std::string& out) {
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
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  "--output", out,
                                                                                  "--step", "3"};
                                              },
                                              "invalid value \"3\" for --step", nullptr},
                                    ErrorCase{"UnknownVerticalMode",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--vertical",
                                                      "steep"};
                                              },
                                              "invalid value \"steep\" for --vertical", nullptr},
                                    ErrorCase{"TextureSizeNotAPowerOfTwo",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out,
                                                      "--texture-size", "1000"};
                                              },
                                              "invalid value \"1000\" for --texture-size", nullptr},
                                    ErrorCase{"TwoInputs",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{ValidModel(in),
                                                                                  ValidModel(in),
                                                                                  "--output", out};
                                              },
                                              "more than one input file", nullptr},
                                    ErrorCase{"NoInput",
                                              [](const TempFolder&, const std::string& out) {
                                                  return std::vector<std::string>{"--output", out};
                                              },
                                              "no input file given", nullptr},
                                    ErrorCase{"UnknownOption",
                                              [](const TempFolder& in, const std::string& out) {
                                                  return std::vector<std::string>{
                                                      ValidModel(in), "--output", out, "--fast"};
                                              },
                                              "unknown option --fast", nullptr},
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

TEST(ImportOutput, AFailedImportLeavesTheGoodSceneAsItWas) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    ASSERT_EQ(RunImportTool({model, "--output", folder.Path(), "--name", "scene"}).exitCode, 0);
    std::vector<std::string> before = FolderContents(folder.Path());
    std::string raw = Contents(folder.File("scene.raw"));
    std::string texture = Contents(folder.File("scene.tga"));
    std::string scene = Contents(folder.File("scene.scene"));

    // Fails after the heights are made, while the texture is being draped.
    ToolRun failed = RunImportTool({model, "--output", folder.Path(), "--name", "scene",
                                    "--patches", "30", "--texture", folder.File("none.png")});
    EXPECT_EQ(failed.exitCode, 1);
    std::vector<std::string> after = FolderContents(folder.Path());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(Contents(folder.File("scene.raw")), raw);
    EXPECT_EQ(Contents(folder.File("scene.tga")), texture);
    EXPECT_EQ(Contents(folder.File("scene.scene")), scene);
}

TEST(ImportOutput, NameIsMadeSafeAndTheSceneNamesItsFiles) {
    TempFolder folder;
    std::string model = ValidModel(folder);
    std::string longName(250, 'a');
    struct NameCase {
        std::string given;
        std::string expected;
    };
    for (const NameCase& name :
         {NameCase{"my valley (v2)", "my_valley__v2_"}, NameCase{"ok-name_1", "ok-name_1"},
          NameCase{longName, std::string(200, 'a')}}) {
        ToolRun run = RunImportTool({model, "--output", folder.Path(), "--name", name.given});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Contents(folder.File(name.expected + ".scene")),
                  name.expected + ".raw 42 42 2 " + name.expected + ".tga\n");
    }
    // Without --name, the input's base name.
    ASSERT_EQ(RunImportTool({model, "--output", folder.Path()}).exitCode, 0);
    EXPECT_FALSE(Contents(folder.File("valid.scene")).empty());
}

TEST(ImportUsage, HelpNamesEveryOption) {
    ToolRun run = RunImportTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--output", "--name", "--patches", "--step", "--vertical",
                               "--texture ", "--texture-size", "--raw", "--byte-order", "--help"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

} // namespace
