#include "tools/import/gdal_errors.h"

#include "media/escaped_text.h"

#include <mutex>

namespace {

std::mutex keptMutex;
// GDAL's last error message since it was last forgotten; empty when none.
std::string keptError;

// Warnings and debugging messages are dropped: only a failure explains a refusal.
void KeepGdalError(CPLErr level, CPLErrorNum, const char* message) {
    if ((level != CE_Failure && level != CE_Fatal) || message == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(keptMutex);
    keptError = message;
}

} // namespace

GdalErrorCapture::GdalErrorCapture() {
    previousData = CPLGetErrorHandlerUserData();
    previousHandler = CPLSetErrorHandlerEx(KeepGdalError, nullptr);
    ForgetGdalError();
}

GdalErrorCapture::~GdalErrorCapture() {
    CPLSetErrorHandlerEx(previousHandler, previousData);
}

void ForgetGdalError() {
    std::lock_guard<std::mutex> lock(keptMutex);
    keptError.clear();
}

std::string WithGdalError(const std::string& reason) {
    std::lock_guard<std::mutex> lock(keptMutex);
    return keptError.empty() ? reason : reason + ": " + EscapedText(keptError);
}
