// Collision bounds, mesh offsets, radius factors and the scale factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "screen/screen.h"
#include "mesh_tools/mesh_tools.h"
#include "render3d/render3d.h"
#include "support/fresh_app.h"
#include "support/test_support.h"
#include "support/winsys_support.h"
#include "winsys/winsys.h"

namespace {

struct P3 {
    double x, y, z;
};

// A used, shown, light-sourced object of the given vertices, with one
// triangle over the first three when there are three.
EDIT_OBJECT& put_object(int slot, const std::vector<P3>& verts) {
    EDIT_OBJECT& obj = object_table[slot];
    obj.used = obj.shown = 1;
    obj.kind = KIND_LIGHT_SOURCED;
    set_vertex_count(obj, sint32(verts.size()));
    for (size_t i = 0; i < verts.size(); i++) obj.vertices[i] = EDIT_VERTEX{verts[i].x, verts[i].y, verts[i].z, 0, 0, 0};
    if (verts.size() >= 3) {
        set_face_count(obj, 1);
        EDIT_FACE& f = obj.faces[0];
        // The face is zeroed before its fields are set, so nothing left in the slot from an
        // earlier test leaks into it; corner indices 0, 1 and 2 name the first three vertices, and
        // colour 5 is what the face carries.
        f = EDIT_FACE{};
        f.flags = 3, f.vertex[0] = 0, f.vertex[1] = 1, f.vertex[2] = 2, f.type = 2, f.colour = 5;
    }
    // object_count only grows to cover the slot, so putting slot 0 after slot 2 keeps a count of 3
    // and build_all still reaches every slot put so far.
    if (object_count < slot + 1) object_count = slot + 1;
    return obj;
}

void add_child(int parent, int child) {
    // Links both ways: the child goes into the parent's list and the child's parent index is set,
    // which the measuring tests need to place a child by its offset.
    EDIT_OBJECT& p = object_table[parent];
    p.children[p.child_count++] = child;
    object_table[child].parent = parent;
}

void build_all() {
    // Compiles every slot below object_count, hidden ones included, so each mesh exists before
    // measure_object_bounds or a command reads it.
    for (int i = 0; i < object_count; i++) build_object(i, nullptr);
}

class BoundsTest : public ::testing::Test {
protected:
    // Fresh state on both sides keeps globals such as scale_factor, collide_bounds and
    // bounds_display from leaking between tests.
    void SetUp() override { app_fresh_state(); }
    void TearDown() override { app_fresh_state(); }
    const BOUNDS_DISPLAY& b() const { return bounds_display; }
};

TEST_F(BoundsTest, OneVertexGivesAZeroBoxAtIt) {
    scale_factor = 1.0;
    put_object(0, {{7, -3, 12}});
    build_all();
    measure_object_bounds();
    EXPECT_EQ(b().measured, 1);
    const sint32 at[3] = {7, -3, 12};
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(b().bound_min[a], at[a]) << a;
        EXPECT_EQ(b().bound_max[a], at[a]) << a;
        // Raw values carry 14 fraction bits, so a vertex at 7 reads 7 x 16384 = 114688 in raw_min.
        EXPECT_EQ(b().raw_min[a], sint64(at[a]) * 16384) << a;
    }
    // The bound-box mesh: 8 corners all at the vertex, 12 lines in colour 1.
    const MESH_BUFFER& m = bound_box_mesh;
    // Six header words, 24 corner words (8 corners of 3), two more words, then 12 lines of four
    // words each.
    ASSERT_EQ(m.size(), size_t(6 + 24 + 2 + 12 * 4));
    EXPECT_EQ(m[5], 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(m[6 + 3 * i + 1], -3);
    // The second word after the corners is the line count; the first line starts at word 32 with
    // its type and ends at word 35 with its colour.
    EXPECT_EQ(m[31], 12);
    EXPECT_EQ(m[32], MESH_LINE);
    EXPECT_EQ(m[35], 1);
}

TEST_F(BoundsTest, ObjectsWithoutRadiusAreLeftOutAndChildrenArePlaced) {
    // At scale 2 object 1's offset of 100 puts its vertices at x 200 to 202, while object 0 spans
    // x 0 to 20 and y 0 to 10; object 2's -500 corner would lower every minimum if it were
    // counted.
    scale_factor = 2.0;
    put_object(0, {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}});
    put_object(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).offset = EDIT_VECTOR{100, 0, 0};
    put_object(2, {{-500, -500, -500}, {0, 1, 0}, {1, 0, 0}}).radius_scale = 0.0;  // no radius
    add_child(0, 1);
    add_child(0, 2);
    build_all();
    measure_object_bounds();
    // Object 1 sits at x 200 (offset times scale); object 2 is ignored.
    EXPECT_EQ(b().bound_min[0], 0);
    EXPECT_EQ(b().bound_max[0], 202);
    EXPECT_EQ(b().bound_min[1], 0);
    EXPECT_EQ(b().bound_max[1], 10);
    EXPECT_EQ(b().measured_radius, 203);  // sqrt(202^2) + 1
}

// The radius is the floor of the root of the largest squared distance plus one: (30, 40, 0) is 50
// out and (-3, 0, 4) only 5, so 50 + 1 = 51.
TEST_F(BoundsTest, RadiusByHand) {
    scale_factor = 1.0;
    put_object(0, {{30, 40, 0}, {-3, 0, 4}, {0, 0, 0}});
    build_all();
    measure_object_bounds();
    EXPECT_EQ(b().measured_radius, 51);
}

TEST_F(BoundsTest, NothingMeasuredGivesZerosAndDefaultKeepsTheBox) {
    // The only object is hidden, so nothing is measured and every bound stays 0.
    put_object(0, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}).shown = 0;
    build_all();
    measure_object_bounds();
    EXPECT_EQ(b().measured, 0);
    EXPECT_EQ(b().measured_radius, 0);
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(b().bound_min[a], 0);
        EXPECT_EQ(b().bound_max[a], 0);
    }
    // Confirming a reset with nothing measured leaves every side at 1.0 and the status line says
    // the box was kept.
    box_script_answer(1);
    reset_collide_bounds(nullptr);
    for (double side : collide_bounds) EXPECT_EQ(side, 1.0);
    EXPECT_NE(std::string(status_line.text).find("kept"), std::string::npos);
}

// The reference below repeats the measurement in 64 bits: each vertex is scaled by 3 and rounded,
// the child's offset times the scale is added, and the result goes to 14 fraction bits; 10922 x 3
// = 32766, so the child's far corner sits at 32766 + 90000 = 122766, whose square alone passes
// INT32_MAX.
TEST_F(BoundsTest, ALargeModelEqualsExact64BitMaths) {
    scale_factor = 3.0;
    // Compiled words up to 32766 and a child 90000 units out: the products,
    // sums and the squared radius pass 32 bits.
    put_object(0, {{10922, -10922, 10000}, {-10922, 10922, -10000}, {0, 0, 0}});
    put_object(1, {{10922, 10922, 10922}, {-10922, -10922, -10922}, {5, 5, 5}}).offset =
        EDIT_VECTOR{30000, -30000, 20000};
    add_child(0, 1);
    build_all();
    measure_object_bounds();
    sint64 mn[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, mx[3] = {INT64_MIN, INT64_MIN, INT64_MIN}, sq = 0;
    // Placement of each object: the root at the origin, the child at its offset (30000, -30000,
    // 20000) times the scale of 3.
    const sint64 t[2][3] = {{0, 0, 0}, {90000, -90000, 60000}};
    for (int s = 0; s < 2; s++) {
        for (const EDIT_VERTEX& v : object_table[s].vertices) {
            const sint64 p[3] = {sint64(std::lround(v.x * 3)), sint64(std::lround(v.y * 3)), sint64(std::lround(v.z * 3))};
            sint64 d = 0;
            for (int a = 0; a < 3; a++) {
                sint64 raw = (p[a] + t[s][a]) * 16384;
                mn[a] = std::min(mn[a], raw), mx[a] = std::max(mx[a], raw);
                d += (raw >> 14) * (raw >> 14);
            }
            sq = std::max(sq, d);
        }
    }
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(b().raw_min[a], mn[a]) << a;
        EXPECT_EQ(b().raw_max[a], mx[a]) << a;
    }
    // Guards the test itself: had the squared radius stayed inside 32 bits, the check below would
    // prove nothing about the wide maths.
    EXPECT_GT(sq, sint64(INT32_MAX));
    EXPECT_EQ(b().measured_radius, sint64(std::floor(std::sqrt(double(sq)))) + 1);
}

// The floor-root property is checked in 128 bits so that (r + 1) squared cannot overflow at
// INT64_MAX; inside the 32-bit range int_sqrt64 must agree with int_sqrt, and a negative input
// gives 0.
TEST(IntSqrt64, MatchesTheFloorRootAndInt32Range) {
    for (sint64 n : {sint64(0), sint64(1), sint64(2), sint64(3), sint64(4), sint64(99), sint64(100),
                     sint64(INT32_MAX), sint64(1) << 40, (sint64(1) << 40) - 1, INT64_MAX}) {
        sint64 r = int_sqrt64(n);
        EXPECT_LE(__int128(r) * r, n) << n;
        EXPECT_GT(__int128(r + 1) * (r + 1), n) << n;
        if (n <= INT32_MAX) {
            EXPECT_EQ(r, int_sqrt(sint32(n))) << n;
        }
    }
    EXPECT_EQ(int_sqrt64(-5), 0);
}

TEST_F(BoundsTest, SideTables) {
    // next_box_side steps through all six sides in turn, wrapping 5 to 0, and switches the display
    // to boxes.
    for (int side = 0; side < 6; side++) {
        selected_side = side;
        next_box_side(nullptr);
        EXPECT_EQ(selected_side, (side + 1) % 6) << side;
        EXPECT_EQ(bounds_display_mode, BOUNDS_BOXES);
    }
    // next_offset_side goes from either side of an axis to the odd (maximum) side of the next
    // axis: x to 3, y to 5, z back to 1.
    const int offset_next[6] = {3, 3, 5, 5, 1, 1};
    for (int side = 0; side < 6; side++) {
        selected_side = side;
        next_offset_side(nullptr);
        EXPECT_EQ(selected_side, offset_next[side]) << side;
        EXPECT_EQ(bounds_display_mode, BOUNDS_MESH_OFFSET);
    }
}

TEST_F(BoundsTest, MovingSides) {
    // At scale 4 a box move shifts a side by 5 while an offset move shifts it by 1.25, which is 5
    // divided by the scale.
    scale_factor = 4.0;
    const double start[6] = {-1, 1, -2, 2, -3, 3};
    struct CASE {
        const char* what;
        int side;
        int (*move)(void*);
        double expect[6];
    } cases[] = {
        {"in on x min", 0, move_box_side_in, {1, 4, -2, 2, -3, 3}},       // -1 + 5 passes 1: swapped
        {"out on x min", 0, move_box_side_out, {-6, 1, -2, 2, -3, 3}},
        {"in on y max", 3, move_box_side_in, {-1, 1, -3, -2, -3, 3}},     // 2 - 5 passes -2: swapped
        {"out on z max", 5, move_box_side_out, {-1, 1, -2, 2, -3, 8}},
        {"offset in on z max", 5, move_offset_side_in, {-1, 1, -2, 2, -3, 1.75}},
        {"offset in on even y min moves y max", 2, move_offset_side_in, {-1, 1, -2, 0.75, -3, 3}},
        {"offset out on x max, no swap", 1, move_offset_side_out, {-1, 2.25, -2, 2, -3, 3}},
        {"offset in past the minimum, no swap", 0, move_offset_side_in, {-1, -0.25, -2, 2, -3, 3}},
    };
    // Each case starts from the same box, so one case's move never carries into the next.
    for (const CASE& c : cases) {
        std::memcpy(collide_bounds, start, sizeof start);
        collide_bounds[1] = c.side == 0 && c.move == move_offset_side_in ? 1.0 : collide_bounds[1];
        selected_side = c.side;
        c.move(nullptr);
        for (int s = 0; s < 6; s++) EXPECT_DOUBLE_EQ(collide_bounds[s], c.expect[s]) << c.what << " side " << s;
    }
}

TEST_F(BoundsTest, DefaultAndRemoveAskFirst) {
    scale_factor = 2.0;
    put_object(0, {{10, -20, 30}, {-40, 50, -60}, {0, 0, 0}});
    build_all();
    const double start[6] = {-1, 1, -2, 2, -3, 3};
    std::memcpy(collide_bounds, start, sizeof start);

    // Answering no to either question leaves the box exactly as it was.
    box_script_answer(0);
    reset_collide_bounds(nullptr);
    for (int s = 0; s < 6; s++) EXPECT_EQ(collide_bounds[s], start[s]);
    box_script_answer(0);
    remove_collide_bounds(nullptr);
    for (int s = 0; s < 6; s++) EXPECT_EQ(collide_bounds[s], start[s]);

    clear_box_log();
    box_script_answer(1);
    reset_collide_bounds(nullptr);
    EXPECT_EQ(box_log(), std::vector<std::string>{"Reset Collide Bounds ?"});
    // The vertices, doubled when compiled, are measured and divided back by the scale: x -40 to
    // 10, y -20 to 50, z -60 to 30, each axis stored as minimum then maximum.
    const double expect[6] = {-40, 10, -20, 50, -60, 30};  // editor units again
    for (int s = 0; s < 6; s++) EXPECT_DOUBLE_EQ(collide_bounds[s], expect[s]) << s;
    // The collision-box mesh: sides times the scale, highlight over side 0.
    const MESH_BUFFER& m = collide_box_mesh;
    // Corner 0 holds every minimum and corner 7 every maximum, each times the scale: -40 x 2 = -80
    // and 10 x 2 = 20.
    EXPECT_EQ(m[6], -80);
    EXPECT_EQ(m[6 + 3 * 7], 20);
    EXPECT_EQ(m[31], 14);
    // The first primitive is a Gouraud quad in colour 2; bit 0 of a corner index picks the x
    // maximum, so four even corners put it on side 0.
    EXPECT_EQ(m[32], FT_GOURAUD4);
    EXPECT_EQ(m[37], 2);
    for (int k = 0; k < 4; k++) EXPECT_EQ(m[33 + k] & 1, 0);  // all on the x minimum

    clear_box_log();
    box_script_answer(1);
    remove_collide_bounds(nullptr);
    EXPECT_EQ(box_log(), std::vector<std::string>{"Remove Collide Bounds ?"});
    // Confirming a removal zeroes all six sides.
    for (double side : collide_bounds) EXPECT_EQ(side, 0.0);
}

TEST_F(BoundsTest, GetMeshTakesTheLocalExtentsWithoutPlacement) {
    scale_factor = 2.0;
    put_object(0, {{1, 2, 3}, {-4, 5, -6}, {0, 0, 0}}).offset = EDIT_VECTOR{1000, 1000, 1000};
    put_object(1, {{7.3, -8, 9}, {0, 0, 0}, {0, 1, 0}});
    put_object(2, {{100, 100, 100}, {0, 0, 0}, {0, 1, 0}}).shown = 0;
    build_all();
    // Refused, GET MESH leaves the box at its fresh value; accepted, it also switches to the mesh
    // offset display.
    box_script_answer(0);
    reset_mesh_offset(nullptr);
    EXPECT_EQ(collide_bounds[0], 1.0);
    box_script_answer(1);
    reset_mesh_offset(nullptr);
    EXPECT_EQ(bounds_display_mode, BOUNDS_MESH_OFFSET);
    // x: -8 .. 15 (7.3 x 2 rounds to 15), y: -16 .. 10, z: -12 .. 18; sides divided by the scale.
    const double expect[6] = {-4, 7.5, -8, 5, -6, 9};
    for (int s = 0; s < 6; s++) EXPECT_DOUBLE_EQ(collide_bounds[s], expect[s]) << s;
}

TEST_F(BoundsTest, RadiusEntries) {
    put_object(0, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    put_object(1, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}).shown = 0;
    build_all();
    // In bound box mode growing does nothing; in sphere mode it multiplies each shown object's
    // factor by 1.05.
    bounds_display_mode = BOUNDS_BOX;
    grow_radius(nullptr);
    EXPECT_EQ(object_table[0].radius_scale, 1.0);  // mode 1: nothing
    bounds_display_mode = BOUNDS_SPHERES;
    grow_radius(nullptr);
    EXPECT_DOUBLE_EQ(object_table[0].radius_scale, 1.05);
    EXPECT_EQ(object_table[1].radius_scale, 1.0);  // hidden: untouched
    // Shrinking a negative factor gives 0, and in boxes mode shrinking divides by 1.05.
    object_table[0].radius_scale = -1.0;
    shrink_radius(nullptr);
    EXPECT_EQ(object_table[0].radius_scale, 0.0);
    object_table[0].radius_scale = 2.0;
    bounds_display_mode = BOUNDS_BOXES;
    shrink_radius(nullptr);
    EXPECT_DOUBLE_EQ(object_table[0].radius_scale, 2.0 / 1.05);
    clear_radius(nullptr);
    EXPECT_EQ(object_table[0].radius_scale, 0.0);
    // clear_radius zeroes the factor and recompiles, so the radius word at mesh[3] drops to 0;
    // with object 1 hidden and object 0 now without a radius, the boxes mode measurement finds
    // nothing.
    EXPECT_EQ(object_table[0].mesh[3], 0);  // recompiled without a radius
    EXPECT_EQ(bounds_display.measured, 0);  // measured again in mode 3
}

TEST_F(BoundsTest, ScaleStepsKeepAUsableFactor) {
    put_object(0, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}});
    build_all();
    // From the fresh scale of 3 doubling gives 6, and the first vertex's x of 1 compiles to 6.
    double_scale(nullptr);
    EXPECT_EQ(scale_factor, 6.0);
    EXPECT_EQ(object_table[0].mesh[6], 6);  // recompiled at the new scale
    halve_scale(nullptr);
    halve_scale(nullptr);
    EXPECT_EQ(scale_factor, 1.5);
    // Halving stops at the smallest normal double and doubling at the largest, while a negative
    // factor is still doubled, -2 to -4.
    scale_factor = std::numeric_limits<double>::min();
    halve_scale(nullptr);
    EXPECT_EQ(scale_factor, std::numeric_limits<double>::min());  // never 0 or subnormal
    scale_factor = std::numeric_limits<double>::max();
    double_scale(nullptr);
    EXPECT_EQ(scale_factor, std::numeric_limits<double>::max());
    scale_factor = -2.0;
    double_scale(nullptr);
    EXPECT_EQ(scale_factor, -4.0);
}

// The two value requesters, answered through the real box.
const int RX = (1024 - 180) / 2, RY = (768 - 60) / 2;
const int FIELD_X = RX + 30 + 40, FIELD_Y = RY + 20 + 6;
const int OKAY_X = RX + 6 + 17, OKAY_Y = RY + 40 + 6;
const int CANCEL_X = RX + 140 + 17, CANCEL_Y = RY + 40 + 6;
const int CLOSE_X = RX + 3 + 2, CLOSE_Y = RY + 3 + 2;
enum ANSWER { OKAY, CANCEL, CLOSE, ESCAPE };

// Queues clicks and keys in the headless script; they are consumed only once ask_scale or
// ask_radius opens its requester, so this must be called before those.
void script_answer(const char* typed, ANSWER answer) {
    headless_script_click(FIELD_X, FIELD_Y);
    // Empty the field first: cursor to the end, then back over every character.
    for (int i = 0; i < VALUE_TEXT_SIZE; i++) headless_script_key(0xCD);
    for (int i = 0; i < VALUE_TEXT_SIZE; i++) headless_script_key(0x0E);
    script_text(typed);
    headless_script_idle(2);
    switch (answer) {
    case OKAY: headless_script_click(OKAY_X, OKAY_Y); break;
    case CANCEL: headless_script_click(CANCEL_X, CANCEL_Y); break;
    case CLOSE: headless_script_click(CLOSE_X, CLOSE_Y); break;
    case ESCAPE:
        headless_script_key(SC_RETURN);  // leave the field so Escape reaches the box
        headless_script_key(SC_ESCAPE);
        break;
    }
    headless_script_idle(4);
}

class ValueRequesterTest : public TempDirTest {
protected:
    // A real editor screen is needed for the requester; one built object gives the radius commands
    // a target.
    void SetUp() override {
        TempDirTest::SetUp();
        app_fresh_state();
        ASSERT_TRUE(start_editor());
        put_object(0, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
        build_all();
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        app_fresh_state();
        TempDirTest::TearDown();
    }
    // Runs frames until leftover scripted input is used up, with running dry allowed meanwhile,
    // then turns the throw back on so the next case fails if it waits on input it never queued.
    void drain() {
        headless_script_throw_when_empty(false);
        while (headless_script_remaining() > 0) wait_frame();
        headless_script_throw_when_empty(true);
    }
};

// Zero, text, infinities, NaN and the subnormal 1e-320 are refused and keep 3.0, a negative is
// taken, and Cancel, the close gadget and Escape all keep the old value; the requester must be
// gone after each.
TEST_F(ValueRequesterTest, ScaleManTable) {
    struct CASE {
        const char* typed;
        ANSWER answer;
        double expect;
    } cases[] = {
        {"0", OKAY, 3.0},     {"abc", OKAY, 3.0}, {"inf", OKAY, 3.0},  {"nan", OKAY, 3.0},
        {"1e-320", OKAY, 3.0}, {"-2", OKAY, -2.0}, {"5", CANCEL, 3.0}, {"5", CLOSE, 3.0},
        {"5", ESCAPE, 3.0},    {"0.5", OKAY, 0.5},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.typed);
        scale_factor = 3.0;
        script_answer(c.typed, c.answer);
        ask_scale(nullptr);
        EXPECT_EQ(scale_factor, c.expect);
        EXPECT_EQ(current_screen->requesters, nullptr);
        drain();
    }
}

// Okay with nothing typed keeps the field's starting text, which is the current value printed and
// cut to VALUE_TEXT_SIZE - 1 characters.
TEST_F(ValueRequesterTest, ScaleManStartsFromTheCurrentValue) {
    scale_factor = 1e300;  // "%f" of it is far longer than the field
    headless_script_click(OKAY_X, OKAY_Y);
    headless_script_idle(4);
    ask_scale(nullptr);
    EXPECT_EQ(std::strlen(bounds_display.scale_text), size_t(VALUE_TEXT_SIZE - 1));
    EXPECT_EQ(std::strncmp(bounds_display.scale_text, "1000000000000000052504760255204", 31), 0);
}

// Unlike the scale, text that is no number gives a radius factor of 0; infinities and NaN keep
// 1.0.
TEST_F(ValueRequesterTest, RadiusManTable) {
    struct CASE {
        const char* typed;
        ANSWER answer;
        double expect;
    } cases[] = {
        {"abc", OKAY, 0.0}, {"1.5", OKAY, 1.5}, {"-2", OKAY, -2.0}, {"inf", OKAY, 1.0},
        {"nan", OKAY, 1.0}, {"7", CANCEL, 1.0}, {"7", CLOSE, 1.0}, {"7", ESCAPE, 1.0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.typed);
        object_table[0].radius_scale = 1.0;
        // Recompiled at a factor of 1 each time, so mesh[3] below is checked against a fresh
        // compile.
        build_object(0, nullptr);
        bounds_display_mode = BOUNDS_BOX;  // RADIUS MAN acts in every mode
        script_answer(c.typed, c.answer);
        ask_radius(nullptr);
        EXPECT_EQ(object_table[0].radius_scale, c.expect);
        if (c.expect == 0.0) {
            EXPECT_EQ(object_table[0].mesh[3], 0);  // the radius word follows
        }
        drain();
    }
    // The text is kept between uses.
    EXPECT_STREQ(bounds_display.radius_text, "7");
}

// Circles against an independent midpoint reference.
std::set<std::pair<int, int>> reference_circle(int cx, int cy, int r) {
    std::set<std::pair<int, int>> points;
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                points.insert({cx + sx * x, cy + sy * y});
                points.insert({cx + sx * y, cy + sy * x});
            }
        if (d < 0) d += 2 * x + 3;
        else d += 2 * (x - y) + 5, y--;
        x++;
    }
    return points;
}

class CircleTest : public ::testing::Test {
protected:
    // The W by H view sits at (8, 6) inside a PITCH by ROWS buffer filled with SENTINEL, so any
    // write past the view shows up.
    enum { W = 64, H = 48, PITCH = 80, ROWS = 60, SENTINEL = 0xEE };
    std::vector<uint8> pixels = std::vector<uint8>(PITCH * ROWS, SENTINEL);
    void SetUp() override {
        reset_render_context();
        // The view at (8, 6) inside a larger buffer: nothing outside may change.
        std::fill(pixels.begin(), pixels.end(), SENTINEL);
        for (int y = 0; y < H; y++) std::fill(&pixels[(6 + y) * PITCH + 8], &pixels[(6 + y) * PITCH + 8 + W], 0);
        set_viewport(0, 0, W, H, 32, 30000, 35, PITCH, &pixels[6 * PITCH + 8]);
    }
    // Every non-zero pixel inside the view counts as drawn, in view coordinates; every pixel
    // outside must still hold SENTINEL.
    std::set<std::pair<int, int>> drawn() const {
        std::set<std::pair<int, int>> points;
        for (int y = 0; y < ROWS; y++)
            for (int x = 0; x < PITCH; x++) {
                uint8 v = pixels[y * PITCH + x];
                bool inside = x >= 8 && x < 8 + W && y >= 6 && y < 6 + H;
                if (!inside) EXPECT_EQ(v, SENTINEL) << x << "," << y;
                else if (v) points.insert({x - 8, y - 6});
            }
        return points;
    }
};

TEST_F(CircleTest, MidpointCirclesOfRadius015) {
    for (int r : {0, 1, 5}) {
        // SetUp again clears the buffer, so each radius is compared on its own.
        SetUp();
        draw_view_circle(20, 30, r, 3);
        EXPECT_EQ(drawn(), reference_circle(20, 30, r)) << r;
    }
}

TEST_F(CircleTest, ClippedAtTheViewEdges) {
    // The reference is cut to the view, so only points inside it are expected.
    draw_view_circle(2, 2, 10, 3);
    std::set<std::pair<int, int>> expect;
    for (auto p : reference_circle(2, 2, 10))
        if (p.first >= 0 && p.first < W && p.second >= 0 && p.second < H) expect.insert(p);
    EXPECT_EQ(drawn(), expect);
}

TEST_F(CircleTest, MissedViewsAndHugeRadiiDrawNothing) {
    draw_view_circle(-100, 20, 50, 3);          // wholly left of the view
    draw_view_circle(30, 20, 1000, 3);          // the view wholly inside it
    draw_view_circle(30, 20, CIRCLE_RADIUS_CAP + 1, 3);
    // A radius near 2^40 must be capped rather than stepped point by point.
    draw_view_circle(30, 20 + (sint64(1) << 40), sint64(1) << 40, 3);  // capped, no endless loop
    EXPECT_TRUE(drawn().empty());
}

TEST_F(CircleTest, ProjectedRadiusAndTheEyePlane) {
    const sint32 focal = viewport.focal_length;
    set_camera(POSITION_3D{});
    MATRIX_3X4& m = current_matrix();
    // z' = m[2][3] / focal = 16384: the centre moves by m[0][3] / 16384 and
    // the radius is r x 16384 / z' = r.
    m.m[0][3] = 5 * 16384, m.m[1][3] = -3 * 16384, m.m[2][3] = focal * 16384;
    print_radius_circle(7, 3);
    EXPECT_EQ(drawn(), reference_circle(viewport.centre_x + 5, viewport.centre_y - 3, 7));
    // Twice as far: half the radius.
    SetUp();
    set_camera(POSITION_3D{});
    // At twice the depth, z' is 32768, so a radius of 8 gives 8 x 16384 / 32768 = 4.
    current_matrix().m[2][3] = 2 * focal * 16384;
    print_radius_circle(8, 3);
    EXPECT_EQ(drawn(), reference_circle(viewport.centre_x, viewport.centre_y, 4));
    // In the eye plane or behind it nothing is drawn.
    SetUp();
    set_camera(POSITION_3D{});
    current_matrix().m[2][3] = focal - 1;
    print_radius_circle(100, 3);
    current_matrix().m[2][3] = -5000;
    print_radius_circle(100, 3);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(CircleTest, NodeSphereNeedsARadius) {
    // A radius word of 0 or -4 at mesh[3] draws nothing, and the render context's matrix depth is
    // back at 0 after both calls.
    set_camera(POSITION_3D{});
    current_matrix().m[2][3] = 1000 * 16384;
    MESH_BUFFER mesh = {0, 0, 0, 0, 0, 0};
    print_node_sphere(mesh, 3);
    EXPECT_TRUE(drawn().empty());
    mesh[3] = -4;
    print_node_sphere(mesh, 3);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(render_context.matrix_depth, 0);
}

}  // namespace
