/*
 * Checks Vector3's arithmetic, cross product, length and normalization against results worked out
 * by hand. The tests share no state, and their vector results mostly go through one helper that
 * compares component by component. Cases with exact float results use no tolerance, while
 * normalized ones allow for rounding.
 */
#include "view/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The default tolerance of 0 demands equal components, though -0 still passes for 0.
void ExpectVector(const Vector3& actual, float x, float y, float z, float tolerance = 0.0f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

TEST(Vector3Test, ConstructsSetsAddsAndSubtracts) {
    ExpectVector(Vector3(), 0.0f, 0.0f, 0.0f);
    Vector3 v(1.0f, 2.0f, 3.0f);
    ExpectVector(v, 1.0f, 2.0f, 3.0f);
    v.Set(-4.0f, 5.5f, 0.25f);
    ExpectVector(v, -4.0f, 5.5f, 0.25f);

    Vector3 a(1.0f, -2.0f, 3.0f);
    Vector3 b(0.5f, 4.0f, -6.0f);
    ExpectVector(a + b, 1.5f, 2.0f, -3.0f);
    ExpectVector(a - b, 0.5f, -6.0f, 9.0f);
    ExpectVector(b - a, -0.5f, 6.0f, -9.0f);
    ExpectVector(a, 1.0f, -2.0f, 3.0f);
}

TEST(Vector3Test, CrossTakesThisVectorAsLeftOperand) {
    struct Case {
        Vector3 left;
        Vector3 right;
        Vector3 product;
    };
    // The first two rows swap operands, so the sign flips: x is 2*6 - 3*5 = -3, then 5*3 - 6*2 =
    // 3. The last row's parallel vectors give zero.
    const std::vector<Case> cases = {
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{4, 5, 6}, {1, 2, 3}, {3, -6, 3}},
        // Looking along -z with y up, the viewer's right is +x.
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{0, -255, -120}, {0, 1, 0}, {120, 0, 0}},
        {{0, -3, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.left.x << ", " << c.left.y << ", " << c.left.z << ") x ("
                     << c.right.x << ", " << c.right.y << ", " << c.right.z << ")");
        ExpectVector(c.left.Cross(c.right), c.product.x, c.product.y, c.product.z);
    }
}

TEST(Vector3Test, LengthAndNormalized) {
    Vector3 v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    ExpectVector(v.Normalized(), 0.6f, 0.0f, 0.8f, 1e-6f);
    // Normalized must return a new vector and leave its operand alone.
    ExpectVector(v, 3.0f, 0.0f, 4.0f);

    EXPECT_FLOAT_EQ(Vector3(-1.0f, -2.0f, 2.0f).Length(), 3.0f);
    ExpectVector(Vector3(0.0f, -7.0f, 0.0f).Normalized(), 0.0f, -1.0f, 0.0f, 1e-6f);
}

// The squares sum to 2.5e-29, still within float range, so the length is 5e-15; a cutoff treating
// such lengths as zero would fail here.
TEST(Vector3Test, TinyVectorIsNormalizedWithoutTolerance) {
    Vector3 unit = Vector3(3e-15f, 0.0f, -4e-15f).Normalized();
    EXPECT_NEAR(unit.Length(), 1.0f, 1e-5f);
    ExpectVector(unit, 0.6f, 0.0f, -0.8f, 1e-5f);
}

// Dividing by the zero length would give NaN, which EXPECT_EQ rejects.
TEST(Vector3Test, ZeroVectorNormalizesToZero) {
    Vector3 zero = Vector3().Normalized();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_EQ(Vector3().Length(), 0.0f);
}

} // namespace
