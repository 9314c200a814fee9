/*
 * Joins text and cause into one message for the box, falling back to diagnostics when the platform
 * shows none.
 */
#include "app/error_box.h"

#include "app/app_context.h"
#include "media/diagnostics.h"
#include "platform/message_box.h"

void ShowErrorBox(const char* text, const std::string& cause) {
    std::string boxText = cause.empty() ? std::string(text) : std::string(text) + "\n" + cause;
    if (!PlatformShowErrorBox(boxText.c_str(), appContext.window)) {
        WriteDiagnostic("Error: %s", text);
    }
}
