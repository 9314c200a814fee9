/*
 * Asks a replaceable callback whether to end; with none set, false.
 */
#include "platform/end_request.h"

namespace {

bool (*closeLook)() = nullptr;

} // namespace

bool PlatformIsEndAsked() {
    return closeLook != nullptr && closeLook();
}

void PlatformSetCloseLook(bool (*look)()) {
    closeLook = look;
}
