/*
 * Collects benchmark rows by case name and prints them as Markdown, with helpers that format cell
 * values.
 */
#include "bench/results_table.h"

#include <algorithm>
#include <cstdio>

namespace {

void PrintLine(const std::vector<std::string>& cells) {
    std::printf("|");
    for (const std::string& cell : cells) {
        std::printf(" %s |", cell.c_str());
    }
    std::printf("\n");
}

} // namespace

void ResultsTable::SetRow(const std::string& key, std::vector<std::string> cells) {
    // keys and rows run in parallel, so a key's position is also its row's; a repeated case is
    // replaced in place and keeps its order.
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found != keys.end()) {
        rows[found - keys.begin()] = std::move(cells);
        return;
    }
    keys.push_back(key);
    rows.push_back(std::move(cells));
}

void ResultsTable::Print() const {
    std::printf("\n### %s\n\n", title.c_str());
    PrintLine(columns);
    std::printf("|");
    for (std::size_t column = 0; column < columns.size(); ++column) {
        std::printf("---|");
    }
    std::printf("\n");
    for (const std::vector<std::string>& row : rows) {
        PrintLine(row);
    }
}

std::string Cell(double value) {
    if (value == 0) {
        return "0";
    }
    double size = value < 0 ? -value : value;
    // Fewer decimals as the size grows: 123.4 gives 123, 12.34 gives 12.3 and 1.234 gives 1.23;
    // the sign doesn't affect the choice.
    int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : size >= 0.01 ? 3 : 5;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Count(long long value) {
    return std::to_string(value);
}
