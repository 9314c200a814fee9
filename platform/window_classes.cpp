/*
 * Keeps the table from class name to window procedure in step with the backend's registration. An
 * entry is added before the backend registers the class and erased after it unregisters it.
 */
#include "platform/window_classes.h"

#include "platform/backend.h"

#include <map>
#include <string>

namespace {

std::map<std::string, WindowProcedure>& Classes() {
    static std::map<std::string, WindowProcedure> classes;
    return classes;
}

} // namespace

void PlatformRegisterWindowClass(const char* className, WindowProcedure procedure) {
    Classes()[className] = procedure;
    BackendRegisterWindowClass(className);
}

void PlatformUnregisterWindowClass(const char* className) {
    BackendUnregisterWindowClass(className);
    Classes().erase(className);
}

WindowProcedure PlatformProcedureOfClass(const char* className) {
    // Looked up with find, as operator[] would add a null entry for an unknown name.
    auto found = Classes().find(className);
    return found == Classes().end() ? nullptr : found->second;
}

bool PlatformIsWindowClassRegistered(const char* className) {
    return PlatformProcedureOfClass(className) != nullptr;
}
