#pragma once

#include "tests/e2e/viewer_process.h"

#include <memory>
#include <string>
#include <vector>

// What the viewer makes of unusual options files and command lines at start-up, the same on
// Linux and on Windows: the lines on standard error, the boxes, the window, its picture and the
// exit code. One table, run on the Linux viewer and on veltra.exe under Wine.

// Starts the viewer under test in `folder` with `arguments` as its command line.
using StartViewer = std::unique_ptr<ViewerProcess> (*)(const std::string& folder,
                                                       const std::vector<std::string>& arguments);

// A path of this machine as the viewer under test writes it: the same on Linux, a path on the
// drive that Wine maps to the root on Windows.
using PathInViewer = std::string (*)(const std::string& path);

// Runs every case of the table in a folder of its own holding the shipped scene (there or in a
// folder inside it), waiting up to `timeoutMs` for each window or box. Each window must show
// the shipped landscape, found wherever the case leaves it.
void ExpectTheStartUpAgreementTable(StartViewer start, PathInViewer pathInViewer, int timeoutMs);
