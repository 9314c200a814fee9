#pragma once

#include "app/scene_file.h"
#include "tools/import/elevation_resampling.h"
#include "tools/import/import_options.h"
#include "tools/import/import_progress.h"
#include "tools/import/map_layout.h"
#include "tools/import/void_filling.h"

#include <string>
#include <vector>

// The importer as a library: Import turns the elevation model `options.input` into the three
// scene files and says what it made, or why it made nothing. It prints nothing and ends
// nothing; the veltra-import program (veltra_import.cpp) parses the command line, shows the
// progress, prints the summary or the refusal and chooses the exit code.

// What the summary tells of one import: the input, how it was laid out and scaled, and the
// scene's settings.
struct ImportSummary {
    // The input as given, its size, sample type ("Int16", "Float32", ...) and GDAL's driver
    // ("raw" for --raw input); whether it is in degrees or georeferenced at all.
    std::string input;
    int inputWidth = 0;
    int inputHeight = 0;
    std::string typeName;
    std::string driver;
    bool geographic = false;
    bool georeferenced = false;
    // Not georeferenced, but its ground spacing given with --ground-spacing.
    bool spacingGiven = false;
    // The heights mapped to metres by --height-range.
    bool heightRange = false;
    // Ground size of one input sample along the columns and the rows (1 when not
    // georeferenced).
    double sampleWidth = 1.0;
    double sampleHeight = 1.0;
    SourceStatistics statistics;
    VerticalMode vertical = VerticalMode::Auto;
    double exaggeration = 1.0;
    long long clippedSamples = 0;
    // The voids of the map filled from the ground around them, and those left as nodata.
    VoidCounts voids;
    // The part of the input the map covers: the smallest window that holds its valid samples.
    SourceWindow window;
    MapLayout layout;
    int textureSize = 0;
    // The scene file's settings: the start view, view depth, renderer, clearance and sky.
    SceneSettings scene;
};

// Why an import made nothing: the file or folder at fault (as given, for the program to escape
// as it prints it) and the cause in a user's words, which escapes any outside text it quotes,
// for the line "veltra-import: SUBJECT: REASON".
struct ImportRefusal {
    std::string subject;
    std::string reason;
};

// What Import did.
struct ImportResult {
    // Whether the scene was written. When it was not, `refusal` says why, and no file of the
    // import is left behind (nor the output folder, when the import made it).
    bool imported = false;
    ImportRefusal refusal;
    // When imported: the output folder as given, the names of the heightmap, texture and scene
    // files written there, and the scene file's absolute path.
    std::string folder;
    std::string heightmapFile;
    std::string textureFile;
    std::string sceneFile;
    std::string scenePath;
    ImportSummary summary;
    // What the user should know of an import that went ahead (or of one refused after it
    // began), one line each, outside text in it escaped: a map that only interpolates, viewer
    // files that could not be copied, the hidden files of killed imports dealt with.
    std::vector<std::string> warnings;
};

// Imports `options.input` into `options.outputFolder`, all or nothing: every file is written
// under a temporary name and renamed at the end, the previous scene kept until the new scene
// file is in place (tools/import/atomic_output.h). `progress` (null for none) is told how far
// the import has come, with `context`. GDAL's own messages reach no terminal meanwhile; where a
// GDAL call failed, the refusal's reason ends with what GDAL said.
ImportResult Import(const ImportOptions& options, ImportProgressFunction progress = nullptr,
                    void* context = nullptr);
