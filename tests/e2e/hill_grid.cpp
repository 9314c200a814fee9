/*
 * Writes a round hill as text, one grid row per line.
 */
#include "tests/e2e/hill_grid.h"

#include <algorithm>
#include <fstream>

bool WriteHillGrid(const std::string& path) {
    std::ofstream grid(path, std::ios::binary);
    grid << "ncols 24\nnrows 20\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 24; ++column) {
            int dx = column - 12;
            int dz = row - 10;
            // Column 12, row 10 gives 150; column 0, row 0 gives -94, raised to 0.
            grid << std::max(0, 150 - dx * dx - dz * dz) << ' ';
        }
        grid << '\n';
    }
    return static_cast<bool>(grid);
}
