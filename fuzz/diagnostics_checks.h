#pragma once

// Sends this fuzz process's diagnostics lines (media/diagnostics.h) to a check instead of to
// standard error: whatever the input holds, each line begins with the prefix and is one line
// of text with no control character, since outside text is escaped before it is echoed. A line
// that breaks this ends the process (Require), so that libFuzzer keeps the input.
void CheckDiagnosticsLines();
