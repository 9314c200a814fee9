/*
 * Draws a scale bar and a north arrow over the picture for a scene with a real-world frame.
 * DrawMapMarks first measures each mark from the camera, through MeasureScaleBar and
 * NorthOnScreen, and draws it only if that succeeds. Each mark lays its backdrop first, then its
 * plain shapes between BeginMarks and EndMarks, and prints its text last, outside that pair, since
 * the pair turns texturing off.
 */
#include "app/map_marks.h"

#include "app/key_overlays.h"
#include "app/real_world_frame.h"
#include "media/bitmap_font.h"
#include "media/overlay.h"
#include "platform/gl.h"
#include "terrain/terrain.h"
#include "view/angles.h"
#include "view/camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Overlay units: 16 a glyph, as the font is built.
constexpr int kGlyph = 16;
constexpr int kMargin = 10;
// The view's centre meets the ground only when it looks down at least this much (its
// direction's downward share).
constexpr double kLeastDownward = 0.01;
constexpr float kBackdropOpacity = 0.85f;
// The scale bar's right end and its baseline, and the north arrow's centre and length.
constexpr float kBarRight = kOverlayWidth - 2.0f * kMargin;
constexpr float kBarBottom = 2.0f * kMargin;
constexpr float kBarThickness = 4.0f;
constexpr float kTickHeight = 10.0f;
constexpr float kArrowX = kOverlayWidth - 45.0f;
constexpr float kArrowY = kOverlayHeight - 95.0f;
constexpr float kArrowLength = 22.0f;

// The largest of 1, 2 and 5 times a power of ten that is at most `most`.
double RoundDown(double most) {
    // `most` must be above 0 for the logarithm. For 370 the power is 100: 500 is too much, 200
    // fits.
    double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double leading : {5.0, 2.0, 1.0}) {
        if (leading * power <= most) {
            return leading * power;
        }
    }
    // Reached only when rounding leaves the power itself slightly above `most`.
    return power;
}

// Drawing in the overlay with plain colour: no texture, lighting or depth test.
void BeginMarks() {
    // Every call needs its EndMarks, which closes the overlay and pops these attributes in the
    // reverse order.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    BeginOverlay();
    glColor3f(1.0f, 1.0f, 1.0f);
}

void EndMarks() {
    EndOverlay();
    glPopAttrib();
}

void DrawScaleBar(const BitmapFont& font, const ScaleBar& bar) {
    char label[32];
    FormatScaleLabel(bar.metres, label, sizeof label);
    int labelWidth = static_cast<int>(std::strlen(label)) * kGlyph;
    float left = kBarRight - bar.length;
    float labelLeft = kBarRight - static_cast<float>(labelWidth);
    // The label is right-aligned with the bar and may be the wider of the two, so the backdrop
    // starts at whichever reaches further left.
    DrawBackdrop(static_cast<int>(std::fmin(left, labelLeft)) - kMargin / 2,
                 static_cast<int>(kBarBottom) - kMargin / 2,
                 static_cast<int>(kBarRight) + kMargin / 2,
                 static_cast<int>(kBarBottom + kTickHeight) + kGlyph + kMargin, kBackdropOpacity);
    BeginMarks();
    glRectf(left, kBarBottom, kBarRight, kBarBottom + kBarThickness);
    // The end ticks lie inside the bar's length, so the distance measured is between their outer
    // edges.
    glRectf(left, kBarBottom, left + 2.0f, kBarBottom + kTickHeight);
    glRectf(kBarRight - 2.0f, kBarBottom, kBarRight, kBarBottom + kTickHeight);
    EndMarks();
    font.Print(static_cast<int>(labelLeft), static_cast<int>(kBarBottom + kTickHeight) + 2, "%s",
               label);
}

void DrawNorthArrow(const BitmapFont& font, float right, float up) {
    // Room for the arrow and its letter at whatever angle they are turned, taking (right, up) as a
    // direction of length 1.
    int reach = static_cast<int>(kArrowLength) + kGlyph + kMargin;
    DrawBackdrop(static_cast<int>(kArrowX) - reach, static_cast<int>(kArrowY) - reach,
                 static_cast<int>(kArrowX) + reach, static_cast<int>(kArrowY) + reach,
                 kBackdropOpacity);
    // The arrow's tip towards north, its tail spread across it.
    float tipX = kArrowX + right * kArrowLength;
    float tipY = kArrowY + up * kArrowLength;
    // The sideways offset is the direction turned a quarter, at 0.4 of the length: for north
    // straight up it is (-8.8, 0).
    float sideX = -up * kArrowLength * 0.4f;
    float sideY = right * kArrowLength * 0.4f;
    float tailX = kArrowX - right * kArrowLength;
    float tailY = kArrowY - up * kArrowLength;
    BeginMarks();
    // Two triangles share the edge from the tip to the centre, which leaves a notch between the
    // tail's corners. Both are wound the same way, so face culling would treat them alike.
    glBegin(GL_TRIANGLES);
    glVertex2f(tipX, tipY);
    glVertex2f(tailX + sideX, tailY + sideY);
    glVertex2f(kArrowX, kArrowY);
    glVertex2f(tipX, tipY);
    glVertex2f(kArrowX, kArrowY);
    glVertex2f(tailX - sideX, tailY - sideY);
    glEnd();
    EndMarks();
    // The letter's middle lies 22 + 12 = 34 units from the arrow's centre, beyond the tip at 22
    // and within the backdrop's 48.
    float letter = kArrowLength + kGlyph * 0.75f;
    font.Print(static_cast<int>(kArrowX + right * letter) - kGlyph / 2,
               static_cast<int>(kArrowY + up * letter) - kGlyph / 2, "N");
}

} // namespace

bool MeasureScaleBar(const Camera& camera, const Terrain& terrain, float verticalScale,
                     const RealWorldFrame& frame, float fieldOfView, float depth, ScaleBar* bar) {
    float ground = 0.0f;
    // The eye's own position is asked for, without the clamping to the map that FloorHeight does;
    // where no height is found there is no bar.
    if (!frame.HasGround() || !terrain.HeightAt(camera.position.x, camera.position.z, &ground)) {
        return false;
    }
    ground *= verticalScale;
    if (camera.position.y <= ground) {
        return false;
    }
    Vector3 look = camera.view - camera.position;
    double length =
        std::sqrt(static_cast<double>(look.x) * look.x + static_cast<double>(look.y) * look.y +
                  static_cast<double>(look.z) * look.z);
    // An eye at the very point it looks at has no direction; 0 makes the next test turn it away.
    double downward = length > 0.0 ? -look.y / length : 0.0;
    if (downward < kLeastDownward) {
        return false;
    }
    // The ground is taken as level at the height under the eye: 100 units up with a downward share
    // of 0.5, the view meets it 200 units away.
    double distance = (static_cast<double>(camera.position.y) - ground) / downward;
    if (distance > depth) {
        return false;
    }
    // The screen's horizontal at that distance: the overlay's height spans the field of view.
    double unitsPerOverlay = 2.0 * distance * std::tan(Radians(fieldOfView) / 2.0) / kOverlayHeight;
    // (-look.z, look.x) is the screen's right on the ground, the direction the bar lies in.
    double metresPerOverlay = unitsPerOverlay * frame.GroundAlong(-look.z, look.x);
    // Written as a negated comparison so that a NaN is refused too; RoundDown needs a positive,
    // finite number.
    if (!(metresPerOverlay > 0.0) || !std::isfinite(metresPerOverlay)) {
        return false;
    }
    // The round distance is chosen first and the length follows from it: at 0.385 metres a unit,
    // 50 m makes a bar of about 130 units. Rounding down keeps the bar within kLongestScaleBar.
    bar->metres = RoundDown(kLongestScaleBar * metresPerOverlay);
    bar->length = static_cast<float>(bar->metres / metresPerOverlay);
    return true;
}

void FormatScaleLabel(double metres, char* text, std::size_t size) {
    // %g drops trailing zeros, so 2000 reads "2 km" and 0.5 reads "0.5 m".
    if (metres >= 1000.0) {
        std::snprintf(text, size, "%g km", metres / 1000.0);
    } else {
        std::snprintf(text, size, "%g m", metres);
    }
}

bool NorthOnScreen(const Camera& camera, const RealWorldFrame& frame, float* right, float* up) {
    Vector3 look = camera.view - camera.position;
    double across = std::hypot(static_cast<double>(look.x), static_cast<double>(look.z));
    // Looking straight up or down there is no heading to turn the arrow by, and the divisions
    // below would be by zero.
    if (across == 0.0) {
        return false;
    }
    double forwardX = look.x / across;
    double forwardZ = look.z / across;
    // Without geography, north is taken as the map's negative z.
    double northX = 0.0;
    double northZ = -1.0;
    if (frame.HasGeography()) {
        frame.grid.North(camera.position.x, camera.position.z, &northX, &northZ);
    }
    // The screen's right is the forward direction turned a quarter clockwise seen from above.
    *right = static_cast<float>(northX * -forwardZ + northZ * forwardX);
    *up = static_cast<float>(northX * forwardX + northZ * forwardZ);
    return true;
}

void DrawMapMarks(const BitmapFont& font, const Camera& camera, const Terrain& terrain,
                  float verticalScale, const RealWorldFrame& frame, float fieldOfView,
                  float depth) {
    ScaleBar bar;
    // `bar` is filled in only on success. The arrow does not depend on it, so a view towards the
    // horizon can still show north.
    if (MeasureScaleBar(camera, terrain, verticalScale, frame, fieldOfView, depth, &bar)) {
        DrawScaleBar(font, bar);
    }
    float right = 0.0f;
    float up = 0.0f;
    if (NorthOnScreen(camera, frame, &right, &up)) {
        DrawNorthArrow(font, right, up);
    }
}
