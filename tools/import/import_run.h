#pragma once

#include "tools/import/import_options.h"

// Imports `options.input` into the three scene files. Returns the exit code: 0 after the
// summary, 1 after a one-line message on standard error naming the file and the cause.
int RunImport(const ImportOptions& options);
