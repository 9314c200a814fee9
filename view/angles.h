#pragma once

// Angles are radians throughout the program; degrees are for what people read and give (the
// compass heading, the field of view, the sun over a map, latitudes).

constexpr double kPi = 3.14159265358979323846;
// kPi rounded to single precision, for angles worked in float.
constexpr float kPiFloat = static_cast<float>(kPi);

constexpr double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

constexpr double Degrees(double radians) {
    return radians * 180.0 / kPi;
}
