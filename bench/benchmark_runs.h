#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

// How the benchmark programs hand their cases to google benchmark and run them.

// Registers `run` with `arguments` under `name` as a case that times each of its `iterations`
// itself (manual time), reported in milliseconds.
template <typename Run, typename... Arguments>
void RegisterTimedCase(const std::string& name, benchmark::IterationCount iterations, Run run,
                       Arguments&&... arguments) {
    benchmark::RegisterBenchmark(name.c_str(), run, std::forward<Arguments>(arguments)...)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Runs the registered cases with the options on the command line; false when it holds one
// that google benchmark does not know, which it has then named.
inline bool RunRegisteredCases(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return false;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
