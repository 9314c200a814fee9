#include "tools/landscape_shapes.h"

#include "tools/blend.h"

#include <algorithm>
#include <cmath>

namespace {

float Bump(float distance, float radius) {
    return std::exp(-distance * distance / (2.0f * radius * radius));
}

// Distance from (s, t) to the segment from (s0, t0) to (s1, t1).
float SegmentDistance(float s, float t, float s0, float t0, float s1, float t1) {
    float ds = s1 - s0;
    float dt = t1 - t0;
    float along = std::clamp(((s - s0) * ds + (t - t0) * dt) / (ds * ds + dt * dt), 0.0f, 1.0f);
    return std::hypot(s - (s0 + along * ds), t - (t0 + along * dt));
}

} // namespace

float LakesideShape(float s, float t) {
    float uplands = -0.1f + 1.4f * SmoothStep(0.45f, 1.25f, std::hypot(s, t));
    float lake = 1.3f * Bump(std::hypot(s - 0.06f, t - 0.07f), 0.06f);
    float knoll = 0.8f * Bump(std::hypot(s - 0.22f, t - 0.13f), 0.04f);
    float ridge = 0.9f * Bump(SegmentDistance(s, t, 0.34f, 0.04f, 0.75f, 0.55f), 0.05f);
    return uplands - lake + knoll + ridge;
}

float ValleyShape(float s, float t) {
    float river = 0.35f + 0.12f * std::sin(t * 5.0f + 0.6f);
    float distance = std::fabs(s - river);
    // Foothills on the origin's side leave the start-up view open across the valley.
    float rangeHeight = s < river ? 0.35f : 1.3f;
    return -1.0f + SmoothStep(0.0f, 0.05f, distance) +
           rangeHeight * SmoothStep(0.1f, 0.45f, distance);
}
