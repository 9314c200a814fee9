#pragma once

// The perspective as designed, which the viewer draws with and the importer frames a scene's
// start view for.

// The vertical field of view, in degrees; the field-of-view setting may change the one drawn
// with.
constexpr float kDesignedFieldOfView = 45.0f;

// The near plane, in world units.
constexpr double kDesignedNearPlane = 1.0;
