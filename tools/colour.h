#pragma once

#include "tools/blend.h"

// A colour for the texture painters: red, green and blue in float or in double, on whatever
// scale the painter works in (0 to 1, or 0 to 255).
template <typename Number> struct ColourOf {
    Number red;
    Number green;
    Number blue;
};

// a at t = 0, b at t = 1, each channel on the straight line between.
template <typename Number>
constexpr ColourOf<Number> Mix(const ColourOf<Number>& a, const ColourOf<Number>& b, Number t) {
    return {Lerp(a.red, b.red, t), Lerp(a.green, b.green, t), Lerp(a.blue, b.blue, t)};
}

// Every channel times `shade`: light and shadow over a colour.
template <typename Number>
constexpr ColourOf<Number> Shaded(const ColourOf<Number>& colour, Number shade) {
    return {colour.red * shade, colour.green * shade, colour.blue * shade};
}
