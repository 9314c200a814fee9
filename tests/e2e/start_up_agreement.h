#pragma once

#include "tests/e2e/viewer_process.h"

#include <memory>
#include <string>
#include <vector>

// What the viewer makes of unusual options files and command lines at start-up, the same on
// Linux and on Windows: the lines on standard error, the boxes, the window and the exit code.
// One table, run on the Linux viewer and on veltra.exe under Wine.

// Starts the viewer under test in `folder` with `arguments` as its command line.
using StartViewer = std::unique_ptr<ViewerProcess> (*)(const std::string& folder,
                                                       const std::vector<std::string>& arguments);

// Runs every case of the table in a folder of its own holding the shipped scene, waiting up to
// `timeoutMs` for each window or box.
void ExpectTheStartUpAgreementTable(StartViewer start, int timeoutMs);
