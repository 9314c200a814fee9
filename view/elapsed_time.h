#pragma once

#include <cstdint>
#include <optional>

// Milliseconds from the clock reading `earlier` to the reading `now`: their unsigned
// difference, which stays right across the clock's wrap to 0. Nothing while there is no
// earlier reading.
inline std::optional<std::uint32_t> MillisecondsSince(const std::optional<std::uint32_t>& earlier,
                                                      std::uint32_t now) {
    if (!earlier) {
        return std::nullopt;
    }
    return now - *earlier;
}
