#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes from `data` as the whole file at `path`, made or replaced. False when the
// file cannot be opened, written in full or closed.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);
