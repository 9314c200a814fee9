#include "platform/window_classes.h"

#include <map>
#include <string>

namespace {

std::map<std::string, WindowProcedure>& Classes() {
    static std::map<std::string, WindowProcedure> classes;
    return classes;
}

} // namespace

void RegisterWindowClass(const char* className, WindowProcedure procedure) {
    Classes()[className] = procedure;
}

void UnregisterWindowClass(const char* className) {
    Classes().erase(className);
}

WindowProcedure ProcedureOfClass(const char* className) {
    auto found = Classes().find(className);
    return found == Classes().end() ? nullptr : found->second;
}

bool IsWindowClassRegistered(const char* className) {
    return ProcedureOfClass(className) != nullptr;
}
