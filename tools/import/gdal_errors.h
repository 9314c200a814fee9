#pragma once

#include <cpl_error.h>

#include <string>

// GDAL's own messages while an import runs: none reaches the terminal (the importer words its
// refusals itself), but the last error among them is kept, so that a refusal where a GDAL call
// failed can say what GDAL found. GDAL reports from whichever thread made the call, the team's
// helpers among them, so the handler is the process-wide one and the message is kept under a
// lock. One capture is active at a time.
struct GdalErrorCapture {
    // Installs the quiet handler in place of the one there was.
    GdalErrorCapture();
    // Gives the previous handler back.
    ~GdalErrorCapture();
    GdalErrorCapture(const GdalErrorCapture&) = delete;
    GdalErrorCapture& operator=(const GdalErrorCapture&) = delete;

    CPLErrorHandler previousHandler = nullptr;
    void* previousData = nullptr;
};

// Forgets the error kept so far, before a GDAL call whose failure is to be explained.
void ForgetGdalError();

// `reason`, then ": " and the last error GDAL reported since ForgetGdalError (escaped for the
// terminal) when it reported one: "is not a raster that GDAL reads: `x' not recognized ...".
std::string WithGdalError(const std::string& reason);
