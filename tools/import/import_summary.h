#pragma once

#include "tools/import/importer.h"

#include <cstdio>

// Prints the summary of an import that went ahead: input size and type, ground sample size,
// height range in the input's units, exaggeration, the crop to the valid data, the voids
// filled and left as nodata, map and mesh size, patch count, texture, start view, the files
// and, last, the command that views them.
void PrintSummary(std::FILE* out, const ImportResult& result);
