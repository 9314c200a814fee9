#pragma once

#include "tests/e2e/viewer_process.h"

#include <functional>
#include <memory>
#include <string>

// The checks that the Linux and the Windows viewer make alike of an elevation model they are
// given and do not import: with no veltra-import beside the viewer (a hill as an ASCII grid),
// and with a photograph (an RGB PNG) that veltra-import refuses.

// Starts the viewer in `folder`, which holds the shipped scene and `file`, on `file`; alone in a
// folder of its own, with no importer beside it, unless `importerBeside`.
using RefusalStart = std::function<std::unique_ptr<ViewerProcess>(
    const std::string& folder, const std::string& file, bool importerBeside)>;

// For each case: the box, while the main window has the viewer's own title; the reason on
// standard error, in the line that says the default scene is shown; then, once the box is
// answered, the default scene, and exit code 0 when the window is closed. No import is left in
// `folder`/cache, the cache folder the start is to give the viewer.
void ExpectElevationModelRefusals(const RefusalStart& start, int timeoutMs);
