#include "tools/import/gdal_start.h"

#include "platform/user_folders.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A file that every data folder of the kind holds.
bool Holds(const fs::path& folder, const char* file) {
    std::error_code error;
    return fs::is_regular_file(folder / file, error);
}

void UseDataBesideTheProgram() {
    std::string program = PlatformProgramFolder();
    if (program.empty()) {
        return;
    }
    fs::path gdalData = fs::path(program) / "gdal";
    if (Holds(gdalData, "gdalvrt.xsd")) {
        CPLSetConfigOption("GDAL_DATA", gdalData.string().c_str());
    }
    fs::path projData = fs::path(program) / "proj";
    if (Holds(projData, "proj.db")) {
        std::string folder = projData.string();
        const char* const searchPaths[] = {folder.c_str(), nullptr};
        OSRSetPROJSearchPaths(searchPaths);
    }
}

} // namespace

void StartGdal() {
    static const bool started = [] {
        // The program's file names are in its narrow code page throughout, as its command line
        // gives them and the C library takes them: on Windows GDAL would otherwise read them as
        // UTF-8. Elsewhere GDAL ignores the option.
        CPLSetConfigOption("GDAL_FILENAME_IS_UTF8", "NO");
        UseDataBesideTheProgram();
        GDALAllRegister();
        return true;
    }();
    static_cast<void>(started);
}
