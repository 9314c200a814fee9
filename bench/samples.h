#pragma once

#include <cstddef>
#include <vector>

// The measurements of one quantity, one per iteration. The median stands for them: other work
// on the machine lengthens some iterations and never shortens one.
struct Samples {
    std::vector<double> values;

    // Makes room for `count` samples, so that adding them allocates nothing.
    void Reserve(std::size_t count) { values.reserve(count); }
    void Add(double value) { values.push_back(value); }
    // The middle sample, or the mean of the two middle ones; 0 without samples.
    double Median() const;
};
