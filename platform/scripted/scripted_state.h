#pragma once

#include "platform/scripted/scripted_window.h"

#include <memory>
#include <vector>

// State of the scripted backend shared between its files.
std::vector<std::unique_ptr<PlatformWindow>>& OpenWindows();
bool& QuitPending();
int& PendingExitCode();
