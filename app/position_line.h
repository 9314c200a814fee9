#pragma once

#include <cstddef>

struct Camera;
struct RealWorldFrame;
struct Terrain;

// The F3 line: where the camera is, how high, which way it looks and how fast it flies.
struct CameraWhereabouts {
    float x;
    float z;
    // Over terrain: the height above the surface under the camera.
    bool overTerrain;
    float aboveGround;
    // The height above the map's zero, y = 0.
    float aboveZero;
    // The compass heading of the view in whole degrees from 0 to 359: north (0) looks towards
    // z = 0 (along -z), east (90) along +x.
    int heading;
    float speed;
    // The vertical exaggeration the terrain is drawn with; the heights above are as drawn.
    float verticalScale;
};

CameraWhereabouts MeasureWhereabouts(const Camera& camera, const Terrain& terrain,
                                     float verticalScale);

// The compass heading, as in CameraWhereabouts, of the direction (dx, dz) across the map; 0
// for a direction straight up or down.
int CompassHeading(float dx, float dz);

// Writes the line, for example "x 512 z 300 ground 42 zero 197 heading 45 speed 50", into
// `text` of `size` characters; "ground -" when no terrain lies under the camera. A vertical
// exaggeration other than 1 follows it (AppendVerticalScale).
void FormatPositionLine(const CameraWhereabouts& where, char* text, std::size_t size);

// The F3 lines a scene's real-world frame adds below that one, each empty when the frame
// lacks what it shows: `geography` "lat 49.61234 lon 6.12345 heading 45", where the view's
// heading is from true north; `metres` "elevation 312 m above ground 120 m" (each "-" when no
// terrain lies under the camera), the heights of `where` taken back from its vertical
// exaggeration.
void FormatFrameLines(const Camera& camera, const CameraWhereabouts& where,
                      const RealWorldFrame& frame, char* geography, char* metres, std::size_t size);
// Adds " vertical x1.56" (the factor to three figures) to the line in `text` of `size`
// characters while the factor is not 1, and nothing at 1, so that the line of a run that
// never changed it, or that Home put back, is the one it always was.
void AppendVerticalScale(float verticalScale, char* text, std::size_t size);
