#pragma once

// How far an import has come, told to whoever asked for it: `fraction` (0 to 1) of `stage`
// ("reading", "filling voids", "colouring", "writing") is done. Called on the thread that runs
// the import, the stages in that order, the fractions of a stage never falling.
using ImportProgressFunction = void (*)(void* context, const char* stage, double fraction);

// The function to tell and its context; a null function is told nothing.
struct ImportProgress {
    ImportProgressFunction function = nullptr;
    void* context = nullptr;

    void Report(const char* stage, double fraction) const {
        if (function != nullptr) {
            function(context, stage, fraction);
        }
    }
};
