#pragma once

#include "tools/import/import_options.h"

#include <string>

// veltra-import --view: the import goes into a per-user cache folder, $XDG_CACHE_HOME/veltra/NAME
// (~/.cache/veltra/NAME when XDG_CACHE_HOME is not set; PlatformUserCacheFolder, which on
// Windows is the local application data folder), and the viewer is started there. A
// stamp beside the scene, NAME.source, records the tool's version, the input and the texture
// image (each by its full path, size and modification time) and the options; while they stay
// the same the earlier import is used again. The
// program (veltra_import.cpp) imports, stamps and starts the viewer.

// The cache folder for `options`; empty, with the reason, when neither XDG_CACHE_HOME nor HOME
// is set.
std::string ViewCacheFolder(const ImportOptions& options, std::string* reason);

// The stamp of the input and options; empty, with the reason, when the input cannot be found.
std::string ImportStamp(const ImportOptions& options, std::string* reason);

// Whether `folder` holds the scene of an import whose stamp is `stamp`.
bool IsImportCurrent(const std::string& folder, const ImportOptions& options,
                     const std::string& stamp);

// Records `stamp` beside the scene in `folder`; false when it cannot be written.
bool WriteImportStamp(const std::string& folder, const ImportOptions& options,
                      const std::string& stamp);
