#pragma once

#include "view/frustum.h"

#include <functional>
#include <vector>

// One vertex that reached OpenGL, in world coordinates, with the colour and texture
// coordinate it carried.
struct CapturedVertex {
    float x, y, z;
    float red, green, blue, alpha;
    float u, v;
};

// Sets an orthographic projection of the ground onto an 800 x 600 viewport: world x runs along
// the window's x, world z along its y and heights -1 to 256 through the depth range, with a
// margin of 10 units on the low sides so that the mesh edges are not clipped. Any terrain up
// to 780 x 580 units lies wholly inside the view, one unit a pixel.
void LoadPlanView();

// The window pixel over the world point (x, z) under the plan view.
int PlanViewPixelX(float x);
int PlanViewPixelY(float z);

// A frustum whose every plane has everything on its inner side, so that a terrain draws all of
// its patches.
Frustum EverythingVisible();

// Runs `draw` in feedback mode under the plan view and returns the vertices of every triangle
// it sent, in order, three per triangle. Fails the test when more than `maxTriangles`
// arrive or something other than a triangle does.
std::vector<CapturedVertex> CaptureTriangles(const std::function<void()>& draw, int maxTriangles);
