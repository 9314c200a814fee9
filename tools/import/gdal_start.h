#pragma once

// GDAL made ready for the importer, once: its drivers registered, and where the program's own
// folder holds GDAL's and PROJ's data files (the Windows zip's `gdal` and `proj` folders beside
// veltra-import.exe), those files in place of the ones an installed GDAL and PROJ find for
// themselves. Without such folders (the Linux builds) GDAL and PROJ keep their own.
void StartGdal();
