#pragma once

#include "platform/window.h"

#include <cstdint>

// The thread's message queue. A posted quit request is delivered after the messages already
// waiting; while it is pending the queue is never empty.

// Takes the next waiting message without blocking; false when the queue is empty.
bool PlatformPeekMessage(WindowMessage* message);

// Waits, using no processor time, until a message of the system's may be waiting or
// `milliseconds` have passed; returns at once while a quit request is pending. What ends the
// wait may be a message the program passes over: the caller looks with PlatformPeekMessage.
void PlatformWaitForMessage(std::uint32_t milliseconds);

// Hands the message to the procedure of its window's class and returns its result.
int PlatformDispatchMessage(const WindowMessage& message);

void PlatformPostQuitRequest(int exitCode);
