#pragma once

#include <string>
#include <vector>

// A Markdown table of benchmark results, printed once every case has run. A case that runs
// again replaces its row, so the table holds the last measurement of each.
struct ResultsTable {
    std::string title;
    std::vector<std::string> columns;
    // Case names, in the order the cases first reported.
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> rows;

    void SetRow(const std::string& key, std::vector<std::string> cells);
    void Print() const;
};

// A measured value for a table cell, with three or four significant digits.
std::string Cell(double value);
// A count for a table cell.
std::string Count(long long value);
