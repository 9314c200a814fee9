/*
 * Holds only the step count and derives the factor from it, so rounding does not build up.
 */
#include "view/vertical_scale.h"

#include <algorithm>
#include <cmath>

float VerticalScale::Factor() const {
    return static_cast<float>(std::pow(static_cast<double>(kVerticalScaleStep), steps));
}

float VerticalScale::Step(int change) {
    float before = Factor();
    // From 9 steps, a change of 3 stops at 10 and returns about 1.25.
    steps = std::clamp(steps + change, -kVerticalScaleSteps, kVerticalScaleSteps);
    return Factor() / before;
}
