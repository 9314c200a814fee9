#pragma once

#include "view/start_view.h"

struct Terrain;

// A scene's start view from beside the map, looking where none of the map is, shows sky or
// black, and with the ground clearance a fall to the floor beside the map. Such a view is moved
// across onto the map.

// The picture a view shows, as the viewer's perspective makes it.
struct PictureShape {
    // Vertical, in degrees.
    float fieldOfViewY;
    // Width over height.
    float aspect;
    // The near plane's distance and the view depth.
    float nearPlane;
    float reach;
};

// Whether any of the map's box (its extent across, from its lowest height to its highest) may
// lie in the picture `start` shows: false only when the whole box lies beyond one side of the
// view's frustum, the near and far planes included. False for a terrain without patches.
bool MapInPicture(const Terrain& terrain, const StartView& start, const PictureShape& shape);

// When the eye of `start` lies beside the map and none of the map is in its picture
// (MapInPicture), moves the eye across to the nearest point of the map's edge and the point
// it looks at with it, so that the view keeps its direction and its heights, and returns true;
// otherwise leaves it and returns false.
bool BringOntoTheMap(const Terrain& terrain, const PictureShape& shape, StartView* start);
