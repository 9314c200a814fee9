#pragma once

#include "platform/window.h"

// The thread's message queue. A posted quit request is delivered after the messages already
// waiting; while it is pending the queue is never empty.

// Takes the next waiting message without blocking; false when the queue is empty.
bool PlatformPeekMessage(WindowMessage* message);

// Hands the message to the procedure of its window's class and returns its result.
int PlatformDispatchMessage(const WindowMessage& message);

void PlatformPostQuitRequest(int exitCode);
