#pragma once

#include <string>

// The raster formats veltra-import reads, each through one GDAL driver. Every one is a file
// whose samples are its own: none names another file to read its samples from. Side files
// that only lie beside the same name (a GeoTIFF's .aux.xml, .ovr and .msk, a world file, an
// ASCII grid's .prj) may be read too; the opening checks what they are like any other source.
// A VRT reads other files by design, so its sources are checked against the same formats.
//
// Left out because their header names, or pairs with, the file that holds the samples:
// ERMapper .ers (its DataFile names any file), Erdas Imagine .img (its header names a spill
// file), ENVI and EHdr .bil/.hdr (a header beside any file turns that file's bytes into
// samples, as a raw band does; --raw reads headerless samples where that is meant).
struct InputFormat {
    // GDAL's short name of the driver.
    const char* driver;
    // What the help, the manual page and the README call it.
    const char* name;
};

// The formats, in the order the help lists them; `count` is set to their number.
const InputFormat* InputFormats(int* count);

// The drivers' short names as GDALOpenEx takes them: a list that ends with null.
const char* const* InputDrivers();

// Whether `driver` (a short name) is one of the importer's.
bool IsInputDriver(const char* driver);
