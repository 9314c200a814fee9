/*
 * Finds the median by sorting a copy, so the samples keep the order they were added in.
 */
#include "bench/samples.h"

#include <algorithm>

double Samples::Median() const {
    if (values.empty()) {
        return 0;
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
