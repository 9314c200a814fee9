/*
 * Draws a sky with fixed-function OpenGL, in steps that share the horizon's colour so that no seam
 * shows. For a frame, ClearToSky comes first, then DrawSky, then the terrain between BeginFog and
 * EndFog. The calls need a current rendering context, and the dome is placed in the same
 * coordinates as the eye.
 */
#include "app/sky.h"

#include "platform/gl.h"
#include "view/angles.h"

#include <cmath>

namespace {

constexpr int kDomeSegments = 24;

// The dome's rings, from below the horizon to overhead: the sine of each ring's elevation and
// how far its colour has gone from the horizon's towards the zenith's.
struct DomeRing {
    float elevationSine;
    float towardsZenith;
};

// The sines -1 and 1 give rings of no width, which close the dome below and above. The first two
// rings share the horizon's colour, so everything below the horizon is plain.
constexpr DomeRing kDomeRings[] = {
    {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.45f}, {0.6f, 0.85f}, {1.0f, 1.0f}};

// Blends each channel linearly: at 0.45 red is 0.78 + (0.30 - 0.78) * 0.45, about 0.56.
void DomeColour(float towardsZenith) {
    float colour[3];
    for (int c = 0; c < 3; ++c) {
        colour[c] = kHorizonColour[c] + (kZenithColour[c] - kHorizonColour[c]) * towardsZenith;
    }
    glColor3fv(colour);
}

void DomeVertex(const Vector3& eye, float radius, const DomeRing& ring, int segment) {
    float angle = 2.0f * kPiFloat * static_cast<float>(segment) / kDomeSegments;
    // Sine and cosine of the elevation lie on a unit circle: a sine of 0.6 puts the ring 0.8 of
    // the radius out.
    float across = std::sqrt(1.0f - ring.elevationSine * ring.elevationSine) * radius;
    // The colour has to be set before the vertex, which takes the current one.
    DomeColour(ring.towardsZenith);
    glVertex3f(eye.x + across * std::cos(angle), eye.y + ring.elevationSine * radius,
               eye.z + across * std::sin(angle));
}

} // namespace

void ClearToSky() {
    glClearColor(kHorizonColour[0], kHorizonColour[1], kHorizonColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void DrawSky(const Vector3& eye, int viewDepth) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // With the test off OpenGL writes no depth either, so the dome cannot hide the terrain drawn
    // later.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // Well inside the far plane, and outside the near one.
    float radius = static_cast<float>(viewDepth) * 0.5f;
    for (std::size_t r = 0; r + 1 < sizeof kDomeRings / sizeof kDomeRings[0]; ++r) {
        glBegin(GL_QUAD_STRIP);
        // The last segment repeats the angle of the first, a full turn on, and so closes the
        // strip.
        for (int segment = 0; segment <= kDomeSegments; ++segment) {
            DomeVertex(eye, radius, kDomeRings[r + 1], segment);
            DomeVertex(eye, radius, kDomeRings[r], segment);
        }
        glEnd();
    }
    glPopAttrib();
}

void BeginFog(int viewDepth) {
    float depth = static_cast<float>(viewDepth);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // With a view depth of 1000 the fog runs from 750 to 1000.
    glFogf(GL_FOG_START, depth * kFogStart);
    glFogf(GL_FOG_END, depth);
    const float colour[4] = {kHorizonColour[0], kHorizonColour[1], kHorizonColour[2], 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
    glEnable(GL_FOG);
}

void EndFog() {
    glDisable(GL_FOG);
}
