#pragma once

#include <cstddef>

struct BitmapFont;
struct Camera;
struct RealWorldFrame;
struct Terrain;

// The scale bar and the north arrow over the picture of a scene with a real-world frame
// (real_world_frame.h), which the setting scale-bar asks for, in the font's 800 x 600 overlay.

// The scale bar: `metres` on the ground, a round number (1, 2 or 5 times a power of ten), and
// the bar's length in overlay units at the ground under the view's centre, at most
// kLongestScaleBar.
struct ScaleBar {
    double metres = 0.0;
    float length = 0.0f;
};

constexpr float kLongestScaleBar = 160.0f;

// The bar for the view from `camera` with the vertical field of view `fieldOfView` (degrees),
// the terrain drawn at the vertical exaggeration `verticalScale`: the scale where the view's
// centre meets the ground's level under the camera. False when that
// cannot be had: the frame has no ground metres, the camera is off the map or under its
// ground, or the view's centre meets that level beyond `depth` or not at all.
bool MeasureScaleBar(const Camera& camera, const Terrain& terrain, float verticalScale,
                     const RealWorldFrame& frame, float fieldOfView, float depth, ScaleBar* bar);

// The bar's label: "500 m", "2 km".
void FormatScaleLabel(double metres, char* text, std::size_t size);

// Where north lies on the screen as a unit vector (right, up) for the view from `camera`:
// true north where the frame has geography, else the map's north (-z). False when the view
// looks straight down or up.
bool NorthOnScreen(const Camera& camera, const RealWorldFrame& frame, float* right, float* up);

// The scale bar in the lower right corner (when it can be had) and the north arrow in the upper
// right, each on a dark backdrop. Allocates nothing.
void DrawMapMarks(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                  float verticalScale, const RealWorldFrame& frame, float fieldOfView, float depth);
