/*
 * Tests the fixed-point matrix stack: camera setup, push and pop, rotations about single axes and
 * in y-x-z order, relative and absolute translation, and reading angles back out of a matrix. In
 * these matrices 16384 stands for 1.0 in the 3x3 rotation part. Translations are stored in units
 * multiplied by that same scale and clamp to the sint32 range. Angles run 0x10000 to a turn. The
 * tests show that set_camera puts the stack back at depth 0 with the camera matrix current, so
 * each sequence starts from it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "render3d/render_context.h"

namespace {

class MatrixTest : public ::testing::Test {
protected:
    // Each test starts from a reset context, so the depth and the camera are known.
    void SetUp() override { reset_render_context(); }
};

POSITION_3D placement(sint32 x, sint32 y, sint32 z, sint16 rx, sint16 ry, sint16 rz) {
    POSITION_3D p;
    p.x = x; p.y = y; p.z = z;
    p.rot_x = rx; p.rot_y = ry; p.rot_z = rz;
    return p;
}

// Values are copied into m in row order, 12 of them over 3 rows of 4; none is repeated, so a
// swapped or negated column shows up.
MATRIX_3X4 sample_matrix() {
    MATRIX_3X4 m;
    sint32 v[12] = {11585, -3000, 9000, 123, 700, 16000, -2500, -456, -9000, 2600, 13000, 789};
    std::memcpy(m.m, v, sizeof v);
    return m;
}

// Compares bytes, so matrices must match exactly with no tolerance.
bool same(const MATRIX_3X4& a, const MATRIX_3X4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Distance between two angles on the 16-bit circle, from 0 to 0x8000. For example, 10 and -16 give
// (26) & 0xFFFF = 26.
sint32 angle_diff(sint32 a, sint32 b) {
    sint32 d = (a - b) & 0xFFFF;
    return d > 0x8000 ? 0x10000 - d : d;
}

}  // namespace

TEST_F(MatrixTest, CameraWithZeroAnglesIsIdentity) {
    push_matrix();
    set_camera(placement(100, -200, 300, 0, 0, 0));
    // set_camera returns the depth to 0 even after the push above.
    EXPECT_EQ(render_context.matrix_depth, 0);
    const MATRIX_3X4& m = current_matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], r == c ? 16384 : 0) << r << c;
    EXPECT_EQ(m.m[0][3], 100);
    EXPECT_EQ(m.m[1][3], -200);
    EXPECT_EQ(m.m[2][3], 300);
    EXPECT_TRUE(same(camera_matrix, m));

    ASSERT_EQ(push_matrix(), 1);
    // translate_abs takes away the camera position and scales by 16384, so (110 - 100) gives 10 *
    // 16384.
    translate_abs(110, -250, 1300);
    EXPECT_EQ(current_matrix().m[0][3], 16384 * 10);
    EXPECT_EQ(current_matrix().m[1][3], 16384 * -50);
    EXPECT_EQ(current_matrix().m[2][3], 16384 * 1000);
}

// set_camera builds the transpose of what rotate_yxz builds from the identity;
// the two round differently, so a few units apart.
TEST_F(MatrixTest, CameraIsTransposeOfObjectRotation) {
    const sint16 angles[][3] = {{1820, 0, 0}, {0, 1820, 0}, {0, 0, 1820}, {3000, -7000, 12000},
                                {-16000, 30000, -25000}, {8192, 8192, 8192}};
    for (auto& a : angles) {
        set_camera(placement(0, 0, 0, a[0], a[1], a[2]));
        MATRIX_3X4 camera = current_matrix();
        ASSERT_EQ(push_unit_matrix(), 1);
        // rotate_yxz takes its angles in y, x, z order, hence a[1] first.
        rotate_yxz(a[1], a[0], a[2]);
        const MATRIX_3X4& object = current_matrix();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(camera.m[r][c] - object.m[c][r]), 4)
                    << a[0] << " " << a[1] << " " << a[2] << " at " << r << c;
    }
}

TEST_F(MatrixTest, HalfAndWholeTurns) {
    const MATRIX_3X4 base = sample_matrix();
    // keep is the column the axis's own rotation leaves alone.
    struct { void (*rotate)(sint32); int keep; } axes[] = {{rotate_x, 0}, {rotate_y, 1}, {rotate_z, 2}};
    for (auto& axis : axes) {
        current_matrix() = base;
        // Whole turns, positive or negative, must leave the matrix bit-identical.
        axis.rotate(0x10000);
        EXPECT_TRUE(same(current_matrix(), base));
        axis.rotate(-0x20000);
        EXPECT_TRUE(same(current_matrix(), base));

        axis.rotate(0x8000);  // cos -16384, sin 0: the other two columns negate exactly
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                // Column 3, the translation, is never touched by a rotation.
                sint32 expected = (c == axis.keep || c == 3) ? base.m[r][c] : -base.m[r][c];
                EXPECT_EQ(current_matrix().m[r][c], expected) << axis.keep << " " << r << c;
            }
    }
}

TEST_F(MatrixTest, QuarterTurnsAreRightHanded) {
    // Post-multiplied: the object's own axes turn. About x, +y goes to +z.
    struct { void (*rotate)(sint32); int from, to; } cases[] = {
        {rotate_x, 1, 2}, {rotate_y, 2, 0}, {rotate_z, 0, 1}};
    for (auto& c : cases) {
        push_unit_matrix();
        c.rotate(0x4000);
        // The image of the object's unit axis 'from' is column 'from'.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(current_matrix().m[r][c.from], r == c.to ? 16384 : 0) << c.from << " row " << r;
        pop_matrix();
    }
}

TEST_F(MatrixTest, YxzAppliesYThenXThenZ) {
    push_unit_matrix();
    rotate_y(5000);
    rotate_x(-3000);
    rotate_z(12000);
    MATRIX_3X4 stepwise = current_matrix();
    pop_matrix();
    push_unit_matrix();
    rotate_yxz(5000, -3000, 12000);
    // The combined call must give the same bits as the three single-axis calls in that order.
    EXPECT_TRUE(same(current_matrix(), stepwise));
}

TEST_F(MatrixTest, MatrixAnglesRoundTrip) {
    sint32 worst = 0;
    // x stays within ±15000, short of a quarter turn (0x4000); y and z cover the full circle in
    // odd steps, so many different angles are checked.
    for (sint32 x = -15000; x <= 15000; x += 2500)
        for (sint32 y = -32768; y < 32768; y += 4096 + 111)
            for (sint32 z = -32768; z < 32768; z += 4096 + 333) {
                // Resetting the camera on every pass keeps the pushes below from piling up on the
                // stack.
                set_camera(placement(0, 0, 0, 0, 0, 0));
                push_unit_matrix();
                rotate_yxz(y, x, z);
                sint16 out[3];
                // Writes the angles in x, y, z order, which is how they are compared.
                get_matrix_angles(out);
                sint32 d = std::max({angle_diff(out[0], x), angle_diff(out[1], y), angle_diff(out[2], z)});
                worst = std::max(worst, d);
                ASSERT_LE(d, 40) << x << " " << y << " " << z << " -> " << out[0] << " " << out[1]
                                 << " " << out[2];
            }
    EXPECT_LE(worst, 40);
}

TEST_F(MatrixTest, KeyFoldReturnsToStartAngles) {
    // The 3D view's fold: a step, then the old angles, read back.
    sint16 angles[3] = {2000, -9000, 500};
    // The two passes turn by -1820 and then +1820, each reading the angles back into the same
    // array, so the steps should cancel within 40 units.
    for (sint32 step : {-1820, 1820}) {
        push_unit_matrix();
        rotate_z(step);
        rotate_yxz(angles[1], angles[0], angles[2]);
        get_matrix_angles(angles);
        pop_matrix();
    }
    EXPECT_LE(angle_diff(angles[0], 2000), 40);
    EXPECT_LE(angle_diff(angles[1], -9000), 40);
    EXPECT_LE(angle_diff(angles[2], 500), 40);
}

TEST_F(MatrixTest, StackRefusesPastEitherEnd) {
    set_camera(placement(1, 2, 3, 100, 200, 300));
    const MATRIX_3X4 camera = camera_matrix;
    // Popping at depth 0 fails and leaves the depth at 0.
    EXPECT_EQ(pop_matrix(), 0);
    EXPECT_EQ(render_context.matrix_depth, 0);

    for (int i = 1; i < MATRIX_STACK_SIZE; ++i) {
        ASSERT_EQ(i % 2 ? push_matrix() : push_unit_matrix(), 1) << i;
        // Each level is marked in its translation x so the pops can check they come back down in
        // order.
        current_matrix().m[0][3] = i;
    }
    EXPECT_EQ(render_context.matrix_depth, MATRIX_STACK_SIZE - 1);
    const MATRIX_3X4 top = current_matrix();
    // At the top, both kinds of push must fail without changing the depth or the top matrix.
    EXPECT_EQ(push_matrix(), 0);
    EXPECT_EQ(push_unit_matrix(), 0);
    EXPECT_EQ(render_context.matrix_depth, MATRIX_STACK_SIZE - 1);
    EXPECT_TRUE(same(current_matrix(), top));
    EXPECT_TRUE(same(camera_matrix, camera));  // lies after the stack in memory

    for (int i = MATRIX_STACK_SIZE - 1; i > 0; --i) {
        ASSERT_EQ(current_matrix().m[0][3], i);
        ASSERT_EQ(pop_matrix(), 1);
    }
    EXPECT_EQ(pop_matrix(), 0);
    // Level 0 still holds the camera matrix once every pushed level is gone.
    EXPECT_TRUE(same(current_matrix(), camera));
}

// One view level, 60 children and a marker make 62 pushes, so the stack must allow a depth of 62.
TEST_F(MatrixTest, SixtyDeepChainPlusMarkersFits) {
    set_camera(placement(0, 0, 0, 0, 0, 0));
    ASSERT_EQ(push_matrix(), 1);  // the view placement
    for (int level = 0; level < 60; ++level) {
        ASSERT_EQ(push_matrix(), 1) << level;
        translate_rel(1, 0, 0);
        rotate_y(0x4000);  // each child turns a quarter: offsets run round a square
    }
    ASSERT_EQ(push_matrix(), 1);  // a marker at the deepest object
    // 60 unit steps along x, -z, -x, z, ... : 15 whole squares bring it back.
    EXPECT_EQ(current_matrix().m[0][3], 0);
    EXPECT_EQ(current_matrix().m[2][3], 0);
    for (int i = 0; i < 62; ++i) ASSERT_EQ(pop_matrix(), 1);
    EXPECT_EQ(pop_matrix(), 0);
}

TEST_F(MatrixTest, TranslateRelMovesAlongRotatedAxesAndReportsFar) {
    // far_plane is set directly in scaled units, with no set_viewport call.
    viewport.far_plane = 30000 * 16384;
    set_camera(placement(0, 0, 0, 0, 0, 0));
    push_matrix();
    EXPECT_EQ(translate_rel(10, 20, 30), 1);
    EXPECT_EQ(current_matrix().m[0][3], 10 * 16384);
    EXPECT_EQ(current_matrix().m[1][3], 20 * 16384);
    EXPECT_EQ(current_matrix().m[2][3], 30 * 16384);
    rotate_y(0x4000);  // object x now points along view -z
    EXPECT_EQ(translate_rel(5, 0, 0), 1);
    // A quarter turn about y sends the 5 units along view -z, so z drops from 30 to 25 and x stays
    // at 10.
    EXPECT_EQ(current_matrix().m[0][3], 10 * 16384);
    EXPECT_EQ(current_matrix().m[2][3], 25 * 16384);
    // y becomes 20 + 29980 = 30000 units, equal to the far plane, which still returns 1; one more
    // unit past it returns 0.
    EXPECT_EQ(translate_rel(0, 29980, 0), 1);  // y at exactly the far distance
    EXPECT_EQ(translate_rel(0, 1, 0), 0);
}

TEST_F(MatrixTest, TranslationsSaturateInsteadOfWrapping) {
    set_camera(placement(0, 0, 0, 0, 0, 0));
    push_matrix();
    // 100000 * 16384 = 1,638,400,000 still fits in sint32, while the INT_MAX and INT_MIN offsets
    // clamp.
    translate_rel(INT_MAX, INT_MIN, 100000);
    EXPECT_EQ(current_matrix().m[0][3], INT_MAX);
    EXPECT_EQ(current_matrix().m[1][3], INT_MIN);
    EXPECT_EQ(current_matrix().m[2][3], 100000 * 16384);
    translate_rel(1, 0, 0);
    EXPECT_EQ(current_matrix().m[0][3], INT_MAX);

    set_camera(placement(INT_MIN, INT_MAX, 5, 0, 0, 0));
    push_matrix();
    // INT_MAX - INT_MIN clamps to INT_MAX and INT_MIN - INT_MAX to INT_MIN, while z is (7 - 5) *
    // 16384.
    translate_abs(INT_MAX, INT_MIN, 7);
    EXPECT_EQ(current_matrix().m[0][3], INT_MAX);
    EXPECT_EQ(current_matrix().m[1][3], INT_MIN);
    EXPECT_EQ(current_matrix().m[2][3], 2 * 16384);
}

TEST_F(MatrixTest, TranslateAbsUsesCameraRotation) {
    set_camera(placement(100, 0, 0, 0, 0x4000, 0));  // turned a quarter about y
    push_matrix();
    // After the camera position (100, 0, 0) is taken away, the offset is (0, 0, 50), so the
    // translation is camera column 2 times 50.
    translate_abs(100, 0, 50);  // 50 ahead along world z
    const MATRIX_3X4& m = current_matrix();
    EXPECT_EQ(m.m[0][3], camera_matrix.m[0][2] * 50);
    EXPECT_EQ(m.m[1][3], camera_matrix.m[1][2] * 50);
    EXPECT_EQ(m.m[2][3], camera_matrix.m[2][2] * 50);
    EXPECT_EQ(m.m[0][3], -16384 * 50);  // world +z is view -x after the turn
}
