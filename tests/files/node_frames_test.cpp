// Node frames: a frame block into NODE_MATRIX, and offsets and angles back
// out of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/node_frames.h"
#include "files/text_scanner.h"
#include "support/fresh_files.h"

namespace {

typedef double M3[3][3];

void mul(const M3 a, const M3 b, M3 out) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// The rotation rotate_yxz(y, x, z) builds (radians), in 14-bit units.
void yxz_matrix(double y, double x, double z, M3 out) {
    // Each factor is the standard right-handed rotation about one axis, with angles in radians.
    const M3 ry = {{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}};
    const M3 rx = {{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}};
    const M3 rz = {{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}};
    M3 t;
    // The product is Ry·Rx·Rz. Applied to a column vector, z turns first, then x, then y.
    mul(ry, rx, t);
    mul(t, rz, out);
    // Scaling happens after both products. Scaling the factors instead would multiply the 16384
    // into the result two or three times.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out[r][c] *= 16384.0;
}

// The matrix m must already be in 14-bit units, since it is copied into node_matrix[i] unchanged.
void set_entry(int i, const M3 m, double t0, double t1, double t2) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) node_matrix[i].m[r][c] = m[r][c];
    node_matrix[i].t[0] = t0, node_matrix[i].t[1] = t1, node_matrix[i].t[2] = t2;
}

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        reset_text_scanner();
        reset_node_frames();
        reset_object_model();
    }
    // The block test points the scanner at bytes of a vector local to that test, and those bytes
    // are gone once it returns.
    void TearDown() override { reset_text_scanner(); }
};

TEST_F(Frames, RotationGivesBackTheAnglesOfYxzPoses) {
    M3 identity;
    yxz_matrix(0, 0, 0, identity);
    M3 parent;
    yxz_matrix(0.7, -0.3, 2.1, parent);
    int poses = 0;
    // x stays within (-π/2, π/2), and y and z stay within (-π, π), so each pose has one Y-X-Z
    // angle triple to come back. Steps of 0.25, 0.5 and 0.75 are exact in binary, so the loops
    // visit 13 × 13 × 9 = 1521 poses.
    for (double x = -1.5; x <= 1.5; x += 0.25)
        for (double y = -3.0; y <= 3.0; y += 0.5)
            for (double z = -3.0; z <= 3.0; z += 0.75) {
                M3 m;
                yxz_matrix(y, x, z, m);
                // Under the origin's identity entry, and under a turned parent.
                set_entry(0, m, 0, 0, 0);
                // Entry 2 is the origin. Parent -1 lies outside the figure, so it stands for this
                // identity and the angles come straight from m.
                set_entry(2, identity, 0, 0, 0);
                EDIT_VECTOR a = node_rotation(0, -1, 2);
                ASSERT_NEAR(a.x, x, 1e-9);
                ASSERT_NEAR(a.y, y, 1e-9);
                ASSERT_NEAR(a.z, z, 1e-9);
                M3 world, scaled;
                // m is brought back to unit scale so that world = parent · m carries the 16384
                // factor only once, through parent.
                for (int r = 0; r < 3; r++)
                    for (int c = 0; c < 3; c++) scaled[r][c] = m[r][c] / 16384.0;
                mul(parent, scaled, world);
                set_entry(1, parent, 0, 0, 0);
                set_entry(0, world, 0, 0, 0);
                // With entry 1 as the parent, node_rotation has to take the parent's turn back out
                // of world to find the local angles (x, y, z).
                EDIT_VECTOR b = node_rotation(0, 1, 2);
                ASSERT_NEAR(b.x, x, 1e-9);
                ASSERT_NEAR(b.y, y, 1e-9);
                ASSERT_NEAR(b.z, z, 1e-9);
                poses++;
            }
    EXPECT_GT(poses, 1000);
}

TEST_F(Frames, OffsetIsInTheParentsFrame) {
    M3 identity, turned;
    yxz_matrix(0, 0, 0, identity);
    yxz_matrix(M_PI / 2, 0, 0, turned);  // x goes to -z, z to x
    // World difference of entry 1 from entry 0 is (3, 0, 0). The inverse of the quarter turn about
    // y maps it to (0, 0, 3) in the parent's frame.
    set_entry(0, turned, 10, 20, 30);
    set_entry(1, identity, 13, 20, 30);
    set_entry(2, identity, 1, 2, 3);     // the origin of a two-node figure
    EDIT_VECTOR o = node_offset(1, 0, 2);
    EXPECT_NEAR(o.x, 0.0, 1e-12);
    EXPECT_NEAR(o.y, 0.0, 1e-12);
    EXPECT_NEAR(o.z, 3.0, 1e-12);
    // A parent outside the figure means the origin's entry.
    for (sint32 parent : {-1, 2, 7}) {
        // Against the origin's identity at (1, 2, 3), entry 0's offset is (10-1, 20-2, 30-3) = (9,
        // 18, 27), with no turn applied.
        EDIT_VECTOR r = node_offset(0, parent, 2);
        EXPECT_DOUBLE_EQ(r.x, 9.0);
        EXPECT_DOUBLE_EQ(r.y, 18.0);
        EXPECT_DOUBLE_EQ(r.z, 27.0);
    }
}

TEST_F(Frames, PivotMovesTheTranslationThroughTheMatrix) {
    M3 turned;
    yxz_matrix(M_PI / 2, 0, 0, turned);
    set_entry(0, turned, 1, 1, 1);
    // The pivot is turned by the unit-scale matrix before it is added. Ry(π/2)·(-4, 0, 2) = (2, 0,
    // 4), so t becomes (3, 1, 5).
    add_pivot_to_translation(0, EDIT_VECTOR{-4, 0, 2});
    EXPECT_NEAR(node_matrix[0].t[0], 1 + 2, 1e-12);
    EXPECT_NEAR(node_matrix[0].t[1], 1, 1e-12);
    EXPECT_NEAR(node_matrix[0].t[2], 1 + 4, 1e-12);
    EDIT_OBJECT& obj = object_table[0];
    set_vertex_count(obj, 2);
    obj.vertices[1] = EDIT_VERTEX{1, 2, 3, 0, 0, 0};
    obj.pivot = EDIT_VECTOR{1, 1, 1};
    // The pivot is subtracted from every vertex. Vertex 0's x goes from 0 to -1, and vertex 1's z
    // goes from 3 to 2.
    subtract_pivot(obj);
    EXPECT_DOUBLE_EQ(obj.vertices[0].x, -1);
    EXPECT_DOUBLE_EQ(obj.vertices[1].z, 2);
}

// No terminator is copied, so reading stops at the range given to set_scan_range.
std::vector<uint8> bytes_of(const std::string& s) { return std::vector<uint8>(s.begin(), s.end()); }

TEST_F(Frames, BlockReadSwapsAxesAndTakesNamesWhenMatching) {
    // Text comes before the marker, and the blocks are out of object order ("second" before
    // "first"). Reading still has to end exactly at the last byte.
    std::vector<uint8> text = bytes_of(
        "lead\nPDA.FRAME \n*o\n1 2 3\n4 5 6\n7 8 9\n10 20 30\n"
        "*second\n16384 0 0\n0 0 16384\n0 16384 0\n1 2 3\n"
        "*first\n1 2 3\n4 5 6\n7 8 9\n-1 -2 -3");
    set_scan_range(text.data(), text.size());
    object_count = 2;
    // The names differ in case from the file's "*first" and "*second", yet the blocks still land
    // here.
    std::strcpy(object_table[0].name, "FIRST");
    std::strcpy(object_table[1].name, "Second");
    text_scanner.name_matching = 1;
    const uint8* end = read_node_frame(text.data(), 2, 1);
    // Cleared before the ASSERT below, so an early return cannot leave name matching switched on.
    text_scanner.name_matching = 0;
    ASSERT_EQ(end, text.data() + text.size()) << text_scanner.fault;
    // The origin: identity whatever its lines say, translation (-a, -c, -b).
    EXPECT_DOUBLE_EQ(node_matrix[2].m[0][1], 0.0);
    EXPECT_DOUBLE_EQ(node_matrix[2].m[2][2], 16384.0);
    EXPECT_DOUBLE_EQ(node_matrix[2].t[0], -10.0);
    EXPECT_DOUBLE_EQ(node_matrix[2].t[1], -30.0);
    EXPECT_DOUBLE_EQ(node_matrix[2].t[2], -20.0);
    // "*first" lands on object 0: lines are columns, then rows and columns 1 and 2 swap.
    // File M = [[1,4,7],[2,5,8],[3,6,9]]; editor M'[r][c] = M[s(r)][s(c)].
    const double want[3][3] = {{1, 7, 4}, {3, 9, 6}, {2, 8, 5}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(node_matrix[0].m[r][c], want[r][c]) << r << c;
    // The line "-1 -2 -3" gives t[1] = 3. This is the same (-a, -c, -b) rule the origin's
    // translation follows.
    EXPECT_DOUBLE_EQ(node_matrix[0].t[1], 3.0);
    // The swap is a conjugation: "second"'s exchange of b and c stays one.
    EXPECT_DOUBLE_EQ(node_matrix[1].m[0][0], 16384.0);
    EXPECT_DOUBLE_EQ(node_matrix[1].m[1][1], 0.0);
    EXPECT_DOUBLE_EQ(node_matrix[1].m[1][2], 16384.0);
    EXPECT_DOUBLE_EQ(node_matrix[1].m[2][1], 16384.0);
}

TEST_F(Frames, ShortBlocksAreFaults) {
    const char* texts[] = {
        "PDA.FRAME \n*a\n1 0 0\n0 1 0\n0 0 1\n",             // no translation line
        "PDA.FRAME \n*a\n1 0 0\n0 1\n0 0 1\n1 2 3\n",         // two numbers for three
        "PDA.FRAME \n",                                      // no block at all
        "no frame here",
    };
    for (const char* s : texts) {
        SCOPED_TRACE(s);
        std::vector<uint8> text = bytes_of(s);
        set_scan_range(text.data(), text.size());
        // Every text must fail in both ways: a null return and a non-empty fault message.
        EXPECT_EQ(read_node_frame(text.data(), 1, 0), nullptr);
        EXPECT_NE(text_scanner.fault[0], 0);
    }
}

}  // namespace
