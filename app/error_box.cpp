/*
 * Shows an error box, or writes the text to the diagnostics when the platform could not show one.
 */
#include "app/error_box.h"

#include "media/diagnostics.h"
#include "platform/message_box.h"

void ShowErrorBox(const char* text) {
    if (!PlatformShowErrorBox(text)) {
        WriteDiagnostic("Error: %s", text);
    }
}
