/*
 * Turns the camera's state into lines of text in two stages. MeasureWhereabouts takes the numbers
 * from the camera and terrain into a CameraWhereabouts, and the formatters write from that record
 * into buffers the caller owns. Heights stay as drawn, vertical exaggeration included, until
 * FormatFrameLines divides it out for the real-world metres.
 */
#include "app/position_line.h"

#include "app/real_world_frame.h"
#include "terrain/terrain.h"
#include "view/angles.h"
#include "view/camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int CompassHeading(float dx, float dz) {
    if (dx == 0.0f && dz == 0.0f) {
        return 0;
    }
    // North is -z and east +x: clockwise from north seen from above.
    double degrees = Degrees(std::atan2(static_cast<double>(dx), -static_cast<double>(dz)));
    // atan2 gives -180 to 180 degrees, and the remainder steps bring that into 0 to 359: due west
    // (dx -1, dz 0) is -90, which becomes 270.
    int heading = static_cast<int>(std::lround(degrees));
    return (heading % 360 + 360) % 360;
}

CameraWhereabouts MeasureWhereabouts(const Camera& camera, const Terrain& terrain,
                                     float verticalScale) {
    CameraWhereabouts where{};
    where.x = camera.position.x;
    where.z = camera.position.z;
    float ground = 0.0f;
    where.overTerrain = terrain.HeightAt(camera.position.x, camera.position.z, &ground);
    // The camera moves in the drawn, stretched space, so the map's height must be stretched before
    // it is subtracted from the camera's.
    ground *= verticalScale;
    where.verticalScale = verticalScale;
    where.aboveGround = where.overTerrain ? camera.position.y - ground : 0.0f;
    where.aboveZero = camera.position.y;
    Vector3 direction = camera.view - camera.position;
    where.heading = CompassHeading(direction.x, direction.z);
    where.speed = camera.speed;
    return where;
}

void FormatPositionLine(const CameraWhereabouts& where, char* text, std::size_t size) {
    char ground[32] = "-";
    if (where.overTerrain) {
        std::snprintf(ground, sizeof ground, "%.0f", static_cast<double>(where.aboveGround));
    }
    std::snprintf(text, size, "x %.0f z %.0f ground %s zero %.0f heading %d speed %g",
                  static_cast<double>(where.x), static_cast<double>(where.z), ground,
                  static_cast<double>(where.aboveZero), where.heading,
                  static_cast<double>(where.speed));
    AppendVerticalScale(where.verticalScale, text, size);
}

void AppendVerticalScale(float verticalScale, char* text, std::size_t size) {
    std::size_t used = std::strlen(text);
    // Without the second test, size - used would wrap round to a huge unsigned value when no room
    // is left.
    if (verticalScale == 1.0f || used >= size) {
        return;
    }
    std::snprintf(text + used, size - used, " vertical x%.3g", static_cast<double>(verticalScale));
}

void FormatFrameLines(const Camera& camera, const CameraWhereabouts& where,
                      const RealWorldFrame& frame, char* geography, char* metres,
                      std::size_t size) {
    // Both lines are emptied first, so a part the frame lacks leaves an empty string; `size` must
    // therefore be at least 1.
    geography[0] = '\0';
    metres[0] = '\0';
    if (frame.HasGeography()) {
        double longitude = 0.0;
        double latitude = 0.0;
        // At picks a cell without checking for an empty grid, so it must stay behind HasGeography.
        frame.grid.At(where.x, where.z, &longitude, &latitude);
        Vector3 direction = camera.view - camera.position;
        int heading = frame.grid.TrueHeading(where.x, where.z, direction.x, direction.z);
        std::snprintf(geography, size, "lat %.5f lon %.5f heading %d", latitude, longitude,
                      heading);
    }
    if (frame.HasHeight()) {
        char elevation[32] = "-";
        char above[32] = "-";
        if (where.overTerrain) {
            // The heights are as drawn, stretched by the run's vertical exaggeration; the
            // frame's metres are those of the scene's own heights.
            double unstretched = 1.0 / static_cast<double>(where.verticalScale);
            // Camera height less clearance gives the drawn ground: 300 above zero and 100 above
            // ground at exaggeration 2 make 200 drawn, 100 in the scene's own heights. Elevation
            // then applies scale and offset, while the clearance below, being a difference, takes
            // only the scale.
            double ground =
                (static_cast<double>(where.aboveZero) - where.aboveGround) * unstretched;
            std::snprintf(elevation, sizeof elevation, "%.0f m", frame.Elevation(ground));
            std::snprintf(above, sizeof above, "%.0f m",
                          static_cast<double>(where.aboveGround) * unstretched * frame.heightScale);
        }
        std::snprintf(metres, size, "elevation %s above ground %s", elevation, above);
    }
}
