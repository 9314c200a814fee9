#pragma once

#include <algorithm>

// The blends the landscape, the noise, the height field and the texture painters share, for
// float and for double alike.

// a at t = 0, b at t = 1, on the straight line between.
template <typename Number> constexpr Number Lerp(Number a, Number b, Number t) {
    return a + (b - a) * t;
}

// 0 below edge0, 1 above edge1, and an S-shaped blend between: soft boundaries between
// landscape features and between colour bands. Edges so far from 0 that they are one number
// make a plain step.
template <typename Number> constexpr Number SmoothStep(Number edge0, Number edge1, Number value) {
    if (!(edge1 > edge0)) {
        return value >= edge0 ? Number(1) : Number(0);
    }
    Number t = std::clamp((value - edge0) / (edge1 - edge0), Number(0), Number(1));
    return t * t * (Number(3) - Number(2) * t);
}
