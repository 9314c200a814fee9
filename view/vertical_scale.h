#pragma once

// The vertical exaggeration the viewer draws with during the run: every height of the terrain
// is drawn Factor() times as high as the map gives it. The factor goes in steps of
// kVerticalScaleStep, kVerticalScaleSteps of them at most each way (x0.107 to x9.31), and is
// counted in whole steps, so that going up and down again comes back to exactly 1.
constexpr float kVerticalScaleStep = 1.25f;
constexpr int kVerticalScaleSteps = 10;

struct VerticalScale {
    // Steps above 1 (negative: below), within kVerticalScaleSteps each way.
    int steps = 0;

    // kVerticalScaleStep to the power of `steps`; exactly 1 at no steps.
    float Factor() const;
    // Takes `change` steps (negative: lower), as many as the limits allow, and returns the new
    // factor over the old one (1 when nothing changed).
    float Step(int change);
};
