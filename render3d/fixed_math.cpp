/*
 * Provides fixed-point trigonometry and the 3x4 matrix stack of the 3D view. The sine and
 * arctangent tables are computed at compile time from power series. fixed_sin and fixed_cos read a
 * quarter-wave table, with 0x10000 angle units per turn and 16384 as one. set_camera builds the
 * base matrix and empties the stack. Push copies the top, the rotations and translate_rel change
 * it in place, and pop discards it, so callers bracket each object with a push and a pop. The
 * wrappers without a stack argument act on render_context.
 */
#include "render3d/fixed_math.h"
#include "render3d/render_context.h"

#include <cstdlib>

namespace {

// The tables come from power series in plain double arithmetic, evaluated by
// the compiler: no maths library is involved, and every entry lies at least
// 0.0002 from a rounding boundary, far beyond the series' error.
constexpr double PI = 3.14159265358979323846;

constexpr double series_sin(double x) {
    double term = x, sum = 0.0;
    for (int n = 1; n < 40; n += 2) {
        sum += term;
        term = -term * x * x / double((n + 1) * (n + 2));
    }
    return sum;
}

// Euler's series: atan x = sum (2n)!!/(2n+1)!! * y^n * x/(1+x^2), y = x^2/(1+x^2);
// for 0 <= x <= 1 it gains at least one bit per term.
constexpr double series_atan(double x) {
    double y = x * x / (1.0 + x * x);
    double term = x / (1.0 + x * x), sum = 0.0;
    for (int n = 1; n < 80; ++n) {
        sum += term;
        term = term * y * double(2 * n) / double(2 * n + 1);
    }
    return sum;
}

struct TRIG_TABLES {
    sint16 sine[SINE_TABLE_SIZE];
    sint16 atan[ATAN_TABLE_SIZE];
};

// sine[i] is sin(i / 1024 of a quarter turn) * 16384, rounded, so entry 1024 is one quarter turn.
// atan[i] is atan(i / 2048) in units of 32768 per half turn, so entry 2048 is 8192.
constexpr TRIG_TABLES build_trig_tables() {
    TRIG_TABLES t{};
    for (int i = 0; i < SINE_TABLE_SIZE; ++i)
        t.sine[i] = sint16(int(16384.0 * series_sin(PI * i / 2048.0) + 0.5));
    for (int i = 0; i < ATAN_TABLE_SIZE; ++i)
        t.atan[i] = sint16(int(series_atan(i / 2048.0) * 32768.0 / PI + 0.5));
    return t;
}

constexpr TRIG_TABLES trig_tables = build_trig_tables();
static_assert(trig_tables.sine[0] == 0 && trig_tables.sine[1024] == 16384, "sine table ends");
static_assert(trig_tables.atan[2048] == 8192, "atan table end");

// Brings a 64-bit product of two fixed values back to fixed scale by FIXED_SHIFT and into 32 bits.
inline sint32 shift_product(sint64 v) { return sat32(asr64(v, FIXED_SHIFT)); }

}  // namespace

const sint16 (&SINE_TABLE)[SINE_TABLE_SIZE] = trig_tables.sine;
const sint16 (&ATAN_TABLE)[ATAN_TABLE_SIZE] = trig_tables.atan;
// The third base is one short of a full turn: octant 2 lands one unit low.
const sint32 ATAN_OCTANT_BASE[8] = {0, -16384, -65535, 49152, -32768, 16384, 32768, -49152};

// Only the low 16 bits count. q folds the second half turn onto the first, the second quarter
// reads the table mirrored, and the low four bits are dropped. Angle 0x5000 gives index (0x8000 -
// 0x5000) >> 4 = 768, and 0xD000 reads the same entry negated.
sint32 fixed_sin(sint32 angle) {
    uint32 a16 = uint32(angle) & 0xFFFF;
    uint32 q = a16 & 0x7FFF;
    uint32 index = q < 0x4000 ? q >> 4 : (0x8000 - q) >> 4;
    sint32 v = SINE_TABLE[index];
    return a16 > 0x8000 ? -v : v;
}

sint32 fixed_cos(sint32 angle) { return fixed_sin(sint32(uint32(angle) + 0x4000)); }

// Octant bits are 4 for negative x, 2 for negative y and 1 when |y| > |x|. The ratio small / big,
// at most 1, indexes the table in steps of 1/2048. Input (1, 1) gives 8192, (0, 5) gives |-16384 +
// 0| = 16384, and (-1, 0) gives 32768.
sint32 fixed_atan2(sint32 x, sint32 y) {
    if (x == 0 && y == 0) return 0;
    int octant = 0;
    // 64-bit magnitudes: |INT_MIN| does not fit 32 bits.
    sint64 ax = x, ay = y;
    if (x < 0) { octant += 4; ax = -ax; }
    if (y < 0) { octant += 2; ay = -ay; }
    sint64 small, big;
    if (ay > ax) { octant += 1; small = ax; big = ay; }
    else { small = ay; big = ax; }
    while (small > 32767) { small >>= 1; big >>= 1; }
    sint32 t = ATAN_TABLE[(small * 2048) / big];
    return std::abs(ATAN_OCTANT_BASE[octant] + t);
}

// A bit-by-bit square root returning floor(sqrt(n)), so 10 gives 3. For negative n every
// comparison fails and the result is 0.
sint32 int_sqrt(sint32 n) {
    sint32 res = 0;
    for (sint32 bit = 1 << 30; bit != 0; bit >>= 2) {
        if (n >= res + bit) {
            n -= res + bit;
            res = (res >> 1) + bit;
        } else {
            res >>= 1;
        }
    }
    return res;
}

// --- Matrix stack -------------------------------------------------------------

void set_camera(const POSITION_3D& p) {
    sint32 sx = fixed_sin(p.rot_x), cx = fixed_cos(p.rot_x);
    sint32 sy = fixed_sin(p.rot_y), cy = fixed_cos(p.rot_y);
    sint32 sz = fixed_sin(p.rot_z), cz = fixed_cos(p.rot_z);
    sint32 sxsy = asr(sx * sy, 14), sxcy = asr(sx * cy, 14);
    // Rotation terms are 1.14 fixed point, and each product of two is shifted back by 14. The
    // translation column holds the camera position as given, unrotated. The stack is reset to this
    // one matrix, which is also kept as camera_matrix.
    MATRIX_3X4 c;
    c.m[0][0] = asr(sxsy * sz, 14) + asr(cy * cz, 14);
    c.m[0][1] = asr(cx * sz, 14);
    c.m[0][2] = asr(sxcy * sz, 14) - asr(sy * cz, 14);
    c.m[1][0] = asr(sxsy * cz, 14) - asr(cy * sz, 14);
    c.m[1][1] = asr(cx * cz, 14);
    c.m[1][2] = asr(sxcy * cz, 14) + asr(sy * sz, 14);
    c.m[2][0] = asr(cx * sy, 14);
    c.m[2][1] = -sx;
    c.m[2][2] = asr(cx * cy, 14);
    c.m[0][3] = p.x;
    c.m[1][3] = p.y;
    c.m[2][3] = p.z;
    render_context.matrix_depth = 0;
    render_context.matrix_stack[0] = c;
    render_context.camera_matrix = c;
}

int push_matrix(MATRIX_STACK& s) {
    // Fails with 0 when another level would reach MATRIX_STACK_SIZE. Otherwise it copies the top,
    // so later changes touch only the copy.
    if (s.matrix_depth + 1 >= MATRIX_STACK_SIZE) return 0;
    s.matrix_stack[s.matrix_depth + 1] = s.matrix_stack[s.matrix_depth];
    s.matrix_depth += 1;
    return 1;
}

int push_unit_matrix(MATRIX_STACK& s) {
    if (s.matrix_depth + 1 >= MATRIX_STACK_SIZE) return 0;
    s.matrix_depth += 1;
    MATRIX_3X4& m = top_matrix(s);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = r == c ? FIXED_ONE : 0;
    return 1;
}

int pop_matrix(MATRIX_STACK& s) {
    // Level 0, the camera matrix, is never popped.
    if (s.matrix_depth <= 0) return 0;
    s.matrix_depth -= 1;
    return 1;
}

void rotate_x(MATRIX_STACK& st, sint32 angle) {
    // Whole-turn angles leave the matrix untouched. Otherwise this post-multiplies by a rotation
    // about x, mixing only columns 1 and 2 of each row.
    if ((angle & 0xFFFF) == 0) return;
    sint64 s = fixed_sin(angle), c = fixed_cos(angle);
    MATRIX_3X4& m = top_matrix(st);
    for (int i = 0; i < 3; ++i) {
        sint64 a = m.m[i][1], b = m.m[i][2];
        m.m[i][1] = shift_product(c * a + s * b);
        m.m[i][2] = shift_product(c * b - s * a);
    }
}

void rotate_y(MATRIX_STACK& st, sint32 angle) {
    if ((angle & 0xFFFF) == 0) return;
    sint64 s = fixed_sin(angle), c = fixed_cos(angle);
    MATRIX_3X4& m = top_matrix(st);
    for (int i = 0; i < 3; ++i) {
        sint64 a = m.m[i][0], b = m.m[i][2];
        m.m[i][0] = shift_product(c * a - s * b);
        m.m[i][2] = shift_product(c * b + s * a);
    }
}

void rotate_z(MATRIX_STACK& st, sint32 angle) {
    if ((angle & 0xFFFF) == 0) return;
    sint64 s = fixed_sin(angle), c = fixed_cos(angle);
    MATRIX_3X4& m = top_matrix(st);
    for (int i = 0; i < 3; ++i) {
        sint64 a = m.m[i][0], b = m.m[i][1];
        m.m[i][0] = shift_product(c * a + s * b);
        m.m[i][1] = shift_product(c * b - s * a);
    }
}

void rotate_yxz(MATRIX_STACK& s, sint32 angle_y, sint32 angle_x, sint32 angle_z) {
    rotate_y(s, angle_y);
    rotate_x(s, angle_x);
    rotate_z(s, angle_z);
}

sint32 translate_rel(MATRIX_STACK& s, sint32 x, sint32 y, sint32 z) {
    MATRIX_3X4& m = top_matrix(s);
    for (int i = 0; i < 3; ++i)
        m.m[i][3] = sat32(sint64(m.m[i][3]) + sint64(m.m[i][0]) * x + sint64(m.m[i][1]) * y +
                          sint64(m.m[i][2]) * z);
    // Returns 0 when the new origin lies beyond far_plane on any axis, so callers can skip the
    // object; the matrix is updated either way.
    sint64 far = viewport.far_plane;
    for (int i = 0; i < 3; ++i)
        if (std::llabs(sint64(m.m[i][3])) > far) return 0;
    return 1;
}

int push_matrix() { return push_matrix(render_context); }
int push_unit_matrix() { return push_unit_matrix(render_context); }
int pop_matrix() { return pop_matrix(render_context); }
void rotate_x(sint32 angle) { rotate_x(render_context, angle); }
void rotate_y(sint32 angle) { rotate_y(render_context, angle); }
void rotate_z(sint32 angle) { rotate_z(render_context, angle); }
void rotate_yxz(sint32 angle_y, sint32 angle_x, sint32 angle_z) {
    rotate_yxz(render_context, angle_y, angle_x, angle_z);
}
sint32 translate_rel(sint32 x, sint32 y, sint32 z) { return translate_rel(render_context, x, y, z); }

void translate_abs(sint32 x, sint32 y, sint32 z) {
    const MATRIX_3X4& cam = camera_matrix;
    // The world point's offset from the camera position is rotated by the current matrix and
    // replaces its translation column.
    sint64 d0 = sint64(x) - cam.m[0][3];
    sint64 d1 = sint64(y) - cam.m[1][3];
    sint64 d2 = sint64(z) - cam.m[2][3];
    MATRIX_3X4& m = current_matrix();
    for (int i = 0; i < 3; ++i)
        m.m[i][3] = sat32(m.m[i][0] * d0 + m.m[i][1] * d1 + m.m[i][2] * d2);
}

void get_matrix_angles(sint16 out[3]) {
    const MATRIX_3X4& m = current_matrix();
    sint64 m00 = m.m[0][0], m01 = m.m[0][1], m02 = m.m[0][2];
    sint64 m12 = m.m[1][2];
    sint64 m20 = m.m[2][0], m21 = m.m[2][1], m22 = m.m[2][2];

    // Yaw comes from m22 and m02, pitch from their length against m12, and roll from what remains
    // after undoing yaw.
    sint16 yaw = lo16(fixed_atan2(sint32(m22), sint32(m02)));
    sint16 pitch = lo16(fixed_atan2(int_sqrt(sat32(m22 * m22 + m02 * m02)), sint32(m12)));
    // Gives pitch the sign opposite to m12: with m12 positive, a pitch of 100 becomes -100.
    if ((m12 >= 0 && pitch > 0) || (m12 < 0 && pitch < 0)) pitch = sint16(-pitch);
    sint64 s = fixed_sin(yaw), c = fixed_cos(yaw);
    sint16 roll = lo16(fixed_atan2(sat32(c * m00 - s * m20), sat32(s * m21 - c * m01)));
    out[0] = pitch;
    out[1] = yaw;
    out[2] = roll;
}
