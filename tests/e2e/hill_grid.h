#pragma once

#include <string>

// A small elevation model that needs no library to write: a round hill of 24 x 20 samples, 0 to
// 150 high, as an Esri ASCII grid written to `path`. False when it cannot be written.
bool WriteHillGrid(const std::string& path);
