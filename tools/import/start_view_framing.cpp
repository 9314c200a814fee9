#include "tools/import/start_view_framing.h"

#include "app/settings.h"
#include "view/angles.h"
#include "view/projection.h"

#include <algorithm>
#include <cmath>

namespace {

// How far above the terrain an imported scene keeps the camera, in world units.
constexpr float kImportGroundClearance = 2.0f;
// An imported scene's speed crosses the map's longer side in this many seconds from the start
// view, and follows the height above the ground from there.
constexpr float kImportCrossingSeconds = 20.0f;

// The corners stay this share of the half picture from its centre, a margin all round.
constexpr double kFill = 0.92;
// The tilts below the horizon tried, in degrees: steep enough to see the whole map, shallow
// enough to see it as a landscape. The one whose picture the map covers most wins.
constexpr double kSteepestTilt = 70.0;
constexpr double kShallowestTilt = 40.0;
constexpr double kTiltStep = 2.5;
// The far plane reaches this much beyond the farthest corner, so that backing off a little
// keeps the whole map.
constexpr double kDepthRoom = 1.5;

struct Point {
    double x;
    double y;
    double z;
};

Point operator-(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Box {
    Point corners[8];
};

Box MapBox(double extentX, double extentZ, double highest) {
    Box box{};
    int index = 0;
    for (double x : {0.0, extentX}) {
        for (double y : {0.0, highest}) {
            for (double z : {0.0, extentZ}) {
                box.corners[index++] = {x, y, z};
            }
        }
    }
    return box;
}

// Looking north, tilted down by `tilt`: forward, right (east, +x) and up of the picture.
struct Axes {
    Point forward;
    Point right;
    Point up;
};

Axes AxesAt(double tilt) {
    double s = std::sin(tilt);
    double c = std::cos(tilt);
    return {{0.0, -s, -c}, {1.0, 0.0, 0.0}, {0.0, c, -s}};
}

bool AllInside(const Box& box, const Point& eye, const Axes& axes, double tanX, double tanY) {
    for (const Point& corner : box.corners) {
        Point v = corner - eye;
        double depth = Dot(v, axes.forward);
        if (depth < kDesignedNearPlane * 2.0 ||
            std::fabs(Dot(v, axes.right)) > depth * tanX * kFill ||
            std::fabs(Dot(v, axes.up)) > depth * tanY * kFill) {
            return false;
        }
    }
    return true;
}

Point EyeAt(const Point& target, const Axes& axes, double distance) {
    return {target.x - axes.forward.x * distance, target.y - axes.forward.y * distance,
            target.z - axes.forward.z * distance};
}

// The nearest distance from the target along the view at which every corner is inside.
double DistanceToFrame(const Box& box, const Point& target, const Axes& axes, double tanX,
                       double tanY, double size) {
    double near = 0.0;
    double far = std::max(size, 1.0) * 4.0;
    while (!AllInside(box, EyeAt(target, axes, far), axes, tanX, tanY)) {
        far *= 2.0;
    }
    for (int halving = 0; halving < 60; ++halving) {
        double middle = (near + far) / 2.0;
        if (AllInside(box, EyeAt(target, axes, middle), axes, tanX, tanY)) {
            far = middle;
        } else {
            near = middle;
        }
    }
    return far;
}

// The share of the picture that the map's outline at the target's height covers, seen from
// `eye`: the area of its projected corners over the picture's.
double PictureShare(const Point& eye, const Axes& axes, const Point& target, double extentX,
                    double extentZ, double tanX, double tanY) {
    const Point outline[4] = {{0.0, target.y, 0.0},
                              {extentX, target.y, 0.0},
                              {extentX, target.y, extentZ},
                              {0.0, target.y, extentZ}};
    double screenX[4];
    double screenY[4];
    for (int index = 0; index < 4; ++index) {
        Point v = outline[index] - eye;
        double depth = Dot(v, axes.forward);
        screenX[index] = Dot(v, axes.right) / (depth * tanX);
        screenY[index] = Dot(v, axes.up) / (depth * tanY);
    }
    double twiceArea = 0.0;
    for (int index = 0; index < 4; ++index) {
        int next = (index + 1) % 4;
        twiceArea += screenX[index] * screenY[next] - screenX[next] * screenY[index];
    }
    return std::fabs(twiceArea) / 2.0 / 4.0;
}

// The speed that crosses the longer side of the map in kImportCrossingSeconds, within the speed
// setting's range.
float CrossingSpeed(double extentX, double extentZ) {
    float side = static_cast<float>(std::max(extentX, extentZ));
    return std::clamp(side / kImportCrossingSeconds, kMinSpeed, kMaxSpeed);
}

} // namespace

FramedView FrameWholeMap(double extentX, double extentZ, double highest, double aspect) {
    Box box = MapBox(extentX, extentZ, highest);
    Point target = {extentX / 2.0, highest / 2.0, extentZ / 2.0};
    double tanY = std::tan(Radians(kDesignedFieldOfView / 2.0));
    double tanX = tanY * aspect;
    double size = std::max({extentX, extentZ, highest});
    double bestShare = -1.0;
    Point eye = target;
    for (double tilt = kShallowestTilt; tilt <= kSteepestTilt; tilt += kTiltStep) {
        Axes axes = AxesAt(Radians(tilt));
        Point framed = EyeAt(target, axes, DistanceToFrame(box, target, axes, tanX, tanY, size));
        double share = PictureShare(framed, axes, target, extentX, extentZ, tanX, tanY);
        if (share > bestShare) {
            bestShare = share;
            eye = framed;
        }
    }
    double farthest = 0.0;
    for (const Point& corner : box.corners) {
        Point v = corner - eye;
        farthest = std::max(farthest, std::sqrt(Dot(v, v)));
    }
    FramedView view{};
    view.eye[0] = static_cast<float>(eye.x);
    view.eye[1] = static_cast<float>(eye.y);
    view.eye[2] = static_cast<float>(eye.z);
    view.target[0] = static_cast<float>(target.x);
    view.target[1] = static_cast<float>(target.y);
    view.target[2] = static_cast<float>(target.z);
    view.viewDepth = static_cast<int>(std::ceil(farthest * kDepthRoom));
    return view;
}

SceneSettings ImportedSceneSettings(double extentX, double extentZ, double highest,
                                    TerrainRenderer renderer, bool marksNodata) {
    FramedView view = FrameWholeMap(extentX, extentZ, highest, kFramedAspect);
    SceneSettings settings;
    SettingPoint eye;
    SettingPoint target;
    for (int axis = 0; axis < 3; ++axis) {
        eye[axis] = view.eye[axis];
        target[axis] = view.target[axis];
    }
    settings.startPosition = eye;
    settings.startTarget = target;
    settings.viewDepth = std::min(view.viewDepth, kMaxSceneViewDepth);
    settings.renderer = renderer;
    // A first-time user flies into the hills: keep the camera above them, and let the end of
    // the view melt into a horizon rather than a black edge.
    settings.groundClearance = kImportGroundClearance;
    settings.sky = true;
    settings.speed = CrossingSpeed(extentX, extentZ);
    settings.speedFollowsHeight = true;
    // The reference grid lies at height 0 and would jut out of the terrain.
    settings.grid = false;
    // Grey rather than hidden: the outline of the data stays in view against the ground
    // around it, the camera's floor there is visible ground, and every renderer draws it the
    // same way (the designed one cannot leave triangles out).
    if (marksNodata) {
        settings.nodata = NodataLook::Grey;
    }
    return settings;
}
