/*
 * Checks the reference grid, whole frames, the projection and window resizes by reading results
 * back from OpenGL. The grid is measured in two ways: feedback mode gives the exact ends and
 * colours of its lines, and pixel reads count what reached the picture. The matrix and viewport
 * helpers do the same for ConfigureProjection, whose results are compared with the perspective
 * formula. The tests share the current GL context, appContext and terrain, so each sets the flags,
 * projection or map it depends on before it draws.
 */
#include "app/frame.h"
#include "app/reference_grid.h"
#include "platform/gl.h"
#include "platform/messages.h"
#include "terrain/terrain.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/gl_state_balance.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/terrain_load.h"
#include "view/angles.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Frame = ShellFixture;

struct FeedbackLine {
    std::array<float, 3> from; // world coordinates
    std::array<float, 3> to;
    std::array<float, 4> fromColour;
    std::array<float, 4> toColour;
};

// The orthographic box used to read world coordinates back from feedback.
constexpr double kBox = 60.0;

// Undoes the viewport and the orthographic projection, assuming a viewport at (0, 0) and the
// default depth range of 0 to 1. A window x of 0 gives -60, half the width 0 and the full width
// 60. Depth is negated because OpenGL looks along -z: window depth 0 is z = 60, and depth 1 is z =
// -60.
std::array<float, 3> WorldFromWindow(const float* window, int width, int height) {
    return {static_cast<float>(window[0] / width * 2 * kBox - kBox),
            static_cast<float>(window[1] / height * 2 * kBox - kBox),
            static_cast<float>(-(2.0 * window[2] - 1.0) * kBox)};
}

// Draws the reference grid in feedback mode under an orthographic view of the box and returns
// the lines that reached the rasteriser.
std::vector<FeedbackLine> GridLinesInFeedback(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The box is larger than the 50 units the grid reaches each way, so no line is clipped and
    // full lengths can be measured.
    glOrtho(-kBox, kBox, -kBox, kBox, -kBox, kBox);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A GL_3D_COLOR line takes 15 floats: one token and two vertices of 7 (x, y, z, r, g, b, a).
    // 202 lines need 3030, and the further 1000 leave room for unexpected extra lines to be
    // recorded and counted.
    std::vector<GLfloat> buffer(202 * 15 + 1000);
    // OpenGL requires the buffer to be set before feedback mode is entered.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawReferenceGrid();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer overflowed. The loop then does not run, and the caller's line count fails.
    int used = glRenderMode(GL_RENDER);
    std::vector<FeedbackLine> lines;
    for (int i = 0; i < used;) {
        int token = static_cast<int>(buffer[i]);
        // The reset token marks a line at which the stipple pattern restarts; both tokens have the
        // same layout after them.
        EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
        const float* from = &buffer[i + 1];
        // The second vertex follows the token and the 7 floats of the first: 1 + 7 = 8.
        const float* to = &buffer[i + 8];
        lines.push_back({WorldFromWindow(from, width, height),
                         WorldFromWindow(to, width, height),
                         {from[3], from[4], from[5], from[6]},
                         {to[3], to[4], to[5], to[6]}});
        i += 15;
    }
    return lines;
}

TEST_F(Frame, ReferenceGridIs202PureGreenLinesInThePlaneYZero) {
    std::vector<FeedbackLine> lines = GridLinesInFeedback(kWidth, kHeight);
    ASSERT_EQ(lines.size(), 202u);
    int alongX = 0;
    int alongZ = 0;
    for (const FeedbackLine& line : lines) {
        for (const auto& colour : {line.fromColour, line.toColour}) {
            EXPECT_EQ(colour, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
        }
        for (const auto& end : {line.from, line.to}) {
            EXPECT_NEAR(end[1], 0.0f, 0.01f);
            EXPECT_LE(std::fabs(end[0]), 50.01f);
            EXPECT_LE(std::fabs(end[2]), 50.01f);
        }
        // Equal z at both ends means the line runs along x; any other line has to span 100 units
        // in z, so a slanted or short one fails.
        if (std::fabs(line.from[2] - line.to[2]) < 0.01f) {
            EXPECT_NEAR(std::fabs(line.to[0] - line.from[0]), 100.0f, 0.05f);
            alongX++;
        } else {
            EXPECT_NEAR(std::fabs(line.to[2] - line.from[2]), 100.0f, 0.05f);
            alongZ++;
        }
    }
    EXPECT_EQ(alongX, 101);
    EXPECT_EQ(alongZ, 101);
}

TEST_F(Frame, GridRestoresTheColourAndFollowsTheRenderFlags) {
    const std::array<bool, 2> flags = {false, true};
    for (bool texturing : flags) {
        for (bool lighting : flags) {
            appContext.texturing = texturing;
            appContext.lighting = lighting;
            // The colour differs from the grid's green in every component, so a colour left behind
            // by the grid would show.
            glColor3f(0.25f, 0.5f, 0.75f);
            DrawReferenceGrid();
            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            EXPECT_FLOAT_EQ(colour[0], 0.25f);
            EXPECT_FLOAT_EQ(colour[2], 0.75f);
            // The test sets only the appContext flags and makes no glEnable call itself, so the GL
            // state has to follow from drawing the grid.
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, texturing);
            EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, lighting);
        }
    }
}

TEST_F(Frame, ClearsToBlackAndDrawsTheGridInPureGreen) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFrame();
    std::vector<GLubyte> pixels(kWidth * kHeight * 3);
    // With the default alignment of 4, rows whose byte count is not a multiple of 4 would be
    // padded and overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    int green = 0;
    int other = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        bool black = pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
        // The match is exact: a green dimmed by lighting, texturing or blending counts as other
        // and fails the test.
        bool pureGreen = pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0;
        green += pureGreen;
        other += !black && !pureGreen;
    }
    EXPECT_GT(green, kWidth * kHeight / 20);
    EXPECT_EQ(other, 0);
    // The corner lies far outside the grid, so it shows the background.
    std::array<GLubyte, 3> corner{pixels[0], pixels[1], pixels[2]};
    EXPECT_EQ(corner, (std::array<GLubyte, 3>{0, 0, 0}));
}

TEST_F(Frame, LeavesMatricesAndAttributeStacksBalanced) {
    glColor3f(0.25f, 0.5f, 0.75f);
    // Several frames in a row also expose an imbalance that builds up from one frame to the next.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        DrawFrame();
        ExpectGlStateBalanced();
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[1], 0.5f);
    }
    EXPECT_EQ(Script().bufferSwaps, 3);
}

// OpenGL stores matrices by column, so element 0 is the horizontal scale and element 5 the
// vertical one.
std::array<GLfloat, 16> ProjectionMatrix() {
    std::array<GLfloat, 16> matrix{};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix.data());
    return matrix;
}

std::array<GLint, 4> Viewport() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

// The pure green pixels of a frame drawn with the projection for `viewDepth`: the untextured
// terrain's and the grid's.
int GreenPixelsAtDepth(int viewDepth, int width, int height) {
    ConfigureProjection(width, height, viewDepth);
    DrawFrame();
    std::vector<GLubyte> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    int green = 0;
    for (std::size_t at = 0; at < pixels.size(); at += 3) {
        green += pixels[at] == 0 && pixels[at + 1] == 255 && pixels[at + 2] == 0 ? 1 : 0;
    }
    return green;
}

// From the start view a 256 x 256 map lies 255 to 600 units away: a view of any depth from
// 1000 up draws the same picture of it. Past the deepest view the designed near plane
// resolves (2^25), the moved near plane keeps the terrain drawn; the designed one left only
// the grid. The designed near plane stays for every depth within the limit.
TEST_F(Frame, EveryViewDepthFromAThousandUpDrawsTheTerrainAlike) {
    // Has to be measured before the heightmap is loaded, as the baseline that shows how much green
    // the terrain adds.
    int gridAlone = GreenPixelsAtDepth(1000, kWidth, kHeight);
    TempFolder folder;
    std::string samples(256 * 256, '\0');
    for (int z = 0; z < 256; ++z) {
        for (int x = 0; x < 256; ++x) {
            // Heights run from 20 to 116, which fits a signed char as well; x = 10, z = 10 gives
            // 100 % 97 + 20 = 23.
            samples[z * 256 + x] = static_cast<char>((x * z) % 97 + 20);
        }
    }
    ASSERT_TRUE(LoadHeightmap(&terrain, folder.Write("hills.raw", samples).c_str(), 256, 256, 4));
    int drawn = GreenPixelsAtDepth(1000, kWidth, kHeight);
    ASSERT_GT(drawn, 2 * gridAlone) << "the terrain is in the picture";
    // The depths lie on both sides of the limit, one step past it, and at the largest int.
    for (int depth : {10000000, kDeepestViewAtTheNearPlane, kDeepestViewAtTheNearPlane + 1,
                      100000000, 2000000000, 2147483647}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(GreenPixelsAtDepth(depth, kWidth, kHeight), drawn);
        // Past the limit the near plane grows with the depth, holding far / near at 2^25: a depth
        // of 100000000 gives about 2.98. Dividing an int by a power of two is exact in a double,
        // so the values can be compared for equality.
        double nearPlane = depth <= kDeepestViewAtTheNearPlane ? 1.0 : depth / 33554432.0;
        EXPECT_EQ(NearPlaneFor(depth), nearPlane);
    }
    EXPECT_EQ(NearPlaneFor(200), 1.0);
}

// gluPerspective puts cot(fov / 2) / aspect in the first element.
float FirstElementFor(double width, double height) {
    // 22.5 is half the 45 degree field of view. For 120 x 60 this is 2.4142 / 2 = 1.2071.
    return static_cast<float>(1.0 / std::tan(Radians(22.5)) / (width / height));
}

TEST_F(Frame, ProjectionTreatsAHeightOfZeroAsOne) {
    ConfigureProjection(640, 0, 200);
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 640, 1}));
    EXPECT_NEAR(ProjectionMatrix()[0], FirstElementFor(640, 1), 1e-6);
    // Element 5 is cot(fov / 2) without the aspect ratio, so it has to stay finite whatever the
    // window's shape.
    EXPECT_TRUE(std::isfinite(ProjectionMatrix()[5]));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Drawing code that follows can load its view without first selecting the modelview matrix.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// The field-of-view setting widens or narrows the perspective; 45 degrees is the designed one.
TEST_F(Frame, ProjectionTakesTheFieldOfViewSetting) {
    for (float degrees : {45.0f, 60.0f, 20.0f}) {
        SCOPED_TRACE(degrees);
        appContext.settings.fieldOfView = degrees;
        ConfigureProjection(kWidth, kHeight, 200);
        // The expected values are about 2.414 for 45 degrees, 1.732 for 60 and 5.671 for 20: a
        // narrower field magnifies more.
        EXPECT_NEAR(ProjectionMatrix()[5], 1.0 / std::tan(Radians(degrees / 2.0)), 1e-5);
    }
}

TEST_F(Frame, ResizeUpdatesTheProjectionOnlyInWindowedMode) {
    // Gives the full-screen half a known viewport and matrix, which the ignored resize has to
    // leave as they are.
    ConfigureProjection(kWidth, kHeight, appContext.viewDepth);
    WindowMessage resize{appContext.window, MessageKind::Size, 120, 60, 0};

    appContext.fullScreen = true;
    HandleWindowMessage(appContext.window, resize);
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, kWidth, kHeight}));
    EXPECT_NEAR(ProjectionMatrix()[0], FirstElementFor(kWidth, kHeight), 1e-6);

    appContext.fullScreen = false;
    // This time the same message goes through the platform's queue and is handled as delivered,
    // and the client rectangle is checked along with the projection.
    Script().waitingMessages = {resize};
    WindowMessage delivered{};
    ASSERT_TRUE(PlatformPeekMessage(&delivered));
    HandleWindowMessage(delivered.window, delivered);
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 120, 60}));
    EXPECT_NEAR(ProjectionMatrix()[0], FirstElementFor(120, 60), 1e-6);
    EXPECT_EQ(appContext.clientRect.right, 120);
    EXPECT_EQ(appContext.clientRect.bottom, 60);
}

} // namespace
