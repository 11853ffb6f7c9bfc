// The collision box, the mesh offset and the measurement of the posed model.
#include "mesh_tools/bounds_display.h"

#include <cmath>
#include <limits>

#include "model/anim_pose.h"
#include "model/build_object.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "model/node_walk.h"
#include "screen/view3d.h"
#include "render3d/render3d.h"
#include "winsys/winsys.h"

namespace {
// The starting extremes are inverted, so any point inside the 32-bit range lowers min and raises
// max. When no point was taken, the any flag keeps these values out of results.
const sint64 START_MIN = std::numeric_limits<sint32>::max();
const sint64 START_MAX = sint64(std::numeric_limits<sint32>::min()) + 1;

// min and max hold fixed-point coordinates before FIXED_SHIFT. radius_sq holds the square of the
// largest distance in whole units.
struct MEASURE {
    sint64 min[3], max[3];
    sint64 radius_sq;
    bool any;
};

void start_measure(MEASURE& m) {
    for (int a = 0; a < 3; a++) m.min[a] = START_MIN, m.max[a] = START_MAX;
    m.radius_sq = 0;
    m.any = false;
}

// Updates the box only; measure_mesh keeps the radius itself, and measure_local_extents uses only
// the box.
void take_point(MEASURE& m, const sint64 p[3]) {
    for (int a = 0; a < 3; a++) {
        if (p[a] < m.min[a]) m.min[a] = p[a];
        if (p[a] > m.max[a]) m.max[a] = p[a];
    }
    m.any = true;
}

// A compiled mesh's vertex count when its header and vertices are there.
sint32 mesh_vertices(const MESH_BUFFER& mesh) {
    // Word 5 of the header is the vertex count, and the vertices follow the header as three words
    // each. A count of 8 needs MESH_HEADER_WORDS + 24 words, or the mesh is treated as having
    // none.
    if (mesh.size() < MESH_HEADER_WORDS) return 0;
    sint32 n = mesh[5];
    if (n <= 0 || size_t(MESH_HEADER_WORDS) + size_t(n) * 3 > mesh.size()) return 0;
    return n;
}

// The object's mesh under the current matrix, in 64-bit integer maths.
void measure_mesh(const MESH_BUFFER& mesh, MEASURE& m) {
    const MATRIX_3X4& t = current_matrix();
    const sint32 n = mesh_vertices(mesh);
    const sint16* v = mesh.data() + MESH_HEADER_WORDS;
    for (sint32 i = 0; i < n; i++, v += 3) {
        sint64 p[3];
        for (int r = 0; r < 3; r++)
            p[r] = sint64(v[0]) * t.m[r][0] + sint64(v[1]) * t.m[r][1] + sint64(v[2]) * t.m[r][2] + t.m[r][3];
        take_point(m, p);
        // The distance is taken in whole units after shifting by FIXED_SHIFT, so radius_sq is in
        // whole units while min and max stay in fixed point.
        const sint64 x = asr64(p[0], FIXED_SHIFT), y = asr64(p[1], FIXED_SHIFT), z = asr64(p[2], FIXED_SHIFT);
        const sint64 sq = x * x + y * y + z * z;
        if (sq > m.radius_sq) m.radius_sq = sq;
    }
}

// The measured box in whole units (0 where nothing was measured).
void measured_box(const MEASURE& m, sint32 min[3], sint32 max[3]) {
    for (int a = 0; a < 3; a++) {
        min[a] = sat32(asr64(m.any ? m.min[a] : 0, FIXED_SHIFT));
        max[a] = sat32(asr64(m.any ? m.max[a] : 0, FIXED_SHIFT));
    }
}

// Bounds and radius of the last walk; all 0 when nothing took part.
void keep_measure(const MEASURE& m) {
    BOUNDS_DISPLAY& b = bounds_display;
    b.measured = m.any ? 1 : 0;
    for (int a = 0; a < 3; a++) {
        b.raw_min[a] = m.any ? m.min[a] : 0;
        b.raw_max[a] = m.any ? m.max[a] : 0;
    }
    measured_box(m, b.bound_min, b.bound_max);
    // int_sqrt64 rounds down, so one is added to cover the farthest point: a square of 50 gives 7,
    // then 8, and 8 squared is 64, which is at least 50.
    b.measured_radius = m.any ? sat32(int_sqrt64(m.radius_sq) + 1) : 0;
}

// Corner i of a box: bit 0 picks the x maximum, bit 1 y, bit 2 z.
void put_corners(sint16* at, const sint16 min[3], const sint16 max[3]) {
    // Corner 5 (binary 101) takes max x, min y and max z.
    for (int i = 0; i < BOX_MESH_CORNERS; i++) {
        for (int a = 0; a < 3; a++) at[3 * i + a] = (i >> a) & 1 ? max[a] : min[a];
    }
}

// Each edge joins two corners that differ in a single bit: first the four x edges, then the four y
// edges, then the four z edges.
const int BOX_EDGES[BOX_MESH_LINES][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Centre 0, radius 0, flags 0, 8 corners, no normals.
void start_box_mesh(MESH_BUFFER& mesh, const sint16 min[3], const sint16 max[3], sint16 records) {
    // The layout is the header, 24 corner words, a zero word, then the record count. mesh[5] holds
    // the corner count in the same place mesh_vertices reads it.
    mesh.assign(MESH_HEADER_WORDS + 3 * BOX_MESH_CORNERS + 2, 0);
    mesh[5] = BOX_MESH_CORNERS;
    put_corners(mesh.data() + MESH_HEADER_WORDS, min, max);
    mesh[MESH_HEADER_WORDS + 3 * BOX_MESH_CORNERS + 1] = records;
}

void add_box_lines(MESH_BUFFER& mesh, sint16 colour) {
    for (const auto& e : BOX_EDGES) mesh.insert(mesh.end(), {MESH_LINE, sint16(e[0]), sint16(e[1]), colour});
}

// The four corners of a side in order around it.
void side_corners(int side, int out[4]) {
    // Side 2a is the minimum of axis a and side 2a+1 its maximum. Side 3 is axis y, bit 2, u 4 and
    // v 1, giving corners 2, 6, 7, 3.
    const int axis = side / 2, bit = (side & 1) << axis;
    const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
    out[0] = bit, out[1] = bit | u, out[2] = bit | u | v, out[3] = bit | v;
}

void redraw() { print_objects(); }

void move_side(int side, double step) {
    // Odd sides (maxima) move down and even sides move up, so a positive step always moves the
    // side inward.
    collide_bounds[side] += (side & 1) ? -step : step;
}

// After a move, an axis whose maximum fell below its minimum swaps them.
void order_sides() {
    for (int a = 0; a < 3; a++) {
        double& lo = collide_bounds[2 * a];
        double& hi = collide_bounds[2 * a + 1];
        if (hi < lo) std::swap(lo, hi);
    }
}

void move_box_side(double sign) {
    bounds_display_mode = BOUNDS_BOXES;
    int side = selected_side;
    if (side < 0 || side >= BOX_SIDES) side = selected_side = 0;
    // fill_box_meshes multiplies collide_bounds by scale_factor, so each press moves the side 20
    // units in the box mesh.
    move_side(side, sign * 20.0 / scale_factor);
    order_sides();
    measure_object_bounds();
    redraw();
}

void move_offset_side(double sign) {
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    if (selected_side < 0 || selected_side >= BOX_SIDES) selected_side = 0;
    // This mode edits only maximum sides, so an even side is moved up to the odd side of the same
    // axis.
    if (!(selected_side & 1)) selected_side++;
    collide_bounds[selected_side] -= sign * 5.0 / scale_factor;
    sint32 min[3], max[3];
    measure_local_extents(min, max);
    redraw();
}
}  // namespace

// Rounds the double estimate to the floor square root in both directions, comparing with n / r so
// that r * r is never formed. For 50 the estimate is 7; 7 > 50/7 is false and 8 <= 50/8 is false,
// so the result stays 7.
sint64 int_sqrt64(sint64 n) {
    if (n <= 0) return 0;
    sint64 r = sint64(std::sqrt(double(n)));
    while (r > 0 && r > n / r) r--;
    while ((r + 1) <= n / (r + 1)) r++;
    return r;
}

void fill_box_meshes(const sint32 box_min[3], const sint32 box_max[3]) {
    sint16 min[3], max[3];
    // Values are clipped by sat16 to fit the mesh's 16-bit words.
    for (int a = 0; a < 3; a++) min[a] = sat16(box_min[a]), max[a] = sat16(box_max[a]);
    start_box_mesh(bound_box_mesh, min, max, BOX_MESH_LINES);
    add_box_lines(bound_box_mesh, BOUND_BOX_COLOUR);

    for (int a = 0; a < 3; a++) {
        min[a] = sat16(clamp_to_int32(collide_bounds[2 * a] * scale_factor));
        max[a] = sat16(clamp_to_int32(collide_bounds[2 * a + 1] * scale_factor));
    }
    start_box_mesh(collide_box_mesh, min, max, BOX_MESH_LINES + 2);
    int c[4];
    // A selected side outside the valid range highlights side 0.
    side_corners(selected_side >= 0 && selected_side < BOX_SIDES ? selected_side : 0, c);
    // The selected side is added twice with its corners in opposite order; with the 12 lines this
    // makes the BOX_MESH_LINES + 2 records counted above.
    collide_box_mesh.insert(collide_box_mesh.end(), {FT_GOURAUD4, sint16(c[0]), sint16(c[1]), sint16(c[2]),
                                                     sint16(c[3]), SIDE_HIGHLIGHT_COLOUR});
    collide_box_mesh.insert(collide_box_mesh.end(), {FT_GOURAUD4, sint16(c[3]), sint16(c[2]), sint16(c[1]),
                                                     sint16(c[0]), SIDE_HIGHLIGHT_COLOUR});
    add_box_lines(collide_box_mesh, COLLIDE_BOX_COLOUR);
}

namespace {
void walk_posed(MEASURE& m) {
    // The current animation frame is applied first, so the measurement is taken on the pose being
    // shown.
    apply_anim_frame();
    start_measure(m);
    // In the model's own frame, placed exactly as the view places it.
    start_camera(POSITION_3D{});
    if (object_count > 0) {
        // The walk starts from the root in slot 0. Only used, shown objects whose mesh has a full
        // header and a non-zero word 3 are measured.
        walk_tree(0, [&m](int slot) {
            const EDIT_OBJECT& obj = object_table[slot];
            if (obj.used && obj.shown && obj.mesh.size() >= MESH_HEADER_WORDS && obj.mesh[3] != 0)
                measure_mesh(obj.mesh, m);
        });
    }
}
}  // namespace

// Keeps the result in bounds_display for the box and reset commands.
void walk_posed_model() {
    MEASURE m;
    walk_posed(m);
    keep_measure(m);
}

void measure_object_bounds() {
    walk_posed_model();
    fill_box_meshes(bounds_display.bound_min, bounds_display.bound_max);
}

void refill_box_meshes() {
    // measure_local_extents fills the meshes itself; its output values are not needed here.
    if (bounds_display_mode == BOUNDS_MESH_OFFSET) {
        sint32 min[3], max[3];
        measure_local_extents(min, max);
        return;
    }
    // Only these modes draw the meshes; the others fill them when shown.
    if (bounds_display_mode != BOUNDS_BOX && bounds_display_mode != BOUNDS_BOXES) return;
    // The pose's redraw would still show the old box.
    const sint32 saved = redraw_switch;
    redraw_switch = 0;
    // Unlike measure_object_bounds, this fills the meshes from a fresh walk without storing the
    // result in bounds_display.
    MEASURE m;
    walk_posed(m);
    redraw_switch = saved;
    sint32 min[3], max[3];
    measured_box(m, min, max);
    fill_box_meshes(min, max);
}

// Uses raw vertex positions times scale_factor, rounded, with no pose or matrix applied. With no
// vertices at all the box is zero on every axis.
void measure_local_extents(sint32 min[3], sint32 max[3]) {
    MEASURE m;
    start_measure(m);
    for (int i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        const EDIT_OBJECT& obj = object_table[i];
        if (!obj.used || !obj.shown) continue;
        for (const EDIT_VERTEX& v : obj.vertices) {
            const sint64 p[3] = {round_to_int(v.x * scale_factor), round_to_int(v.y * scale_factor),
                                 round_to_int(v.z * scale_factor)};
            take_point(m, p);
        }
    }
    for (int a = 0; a < 3; a++) {
        min[a] = m.any ? sint32(m.min[a]) : 0;
        max[a] = m.any ? sint32(m.max[a]) : 0;
    }
    fill_box_meshes(min, max);
}

int show_bound_box(void*) {
    bounds_display_mode = BOUNDS_BOX;
    measure_object_bounds();
    redraw();
    return 0;
}

int show_spheres(void*) {
    bounds_display_mode = BOUNDS_SPHERES;
    redraw();
    return 0;
}

int show_boxes(void*) {
    bounds_display_mode = BOUNDS_BOXES;
    measure_object_bounds();
    redraw();
    return 0;
}

int next_box_side(void*) {
    // Cycles through sides 0 to SIDE_Z_MAX; after the last side, or from an invalid one, it
    // returns to 0.
    selected_side = selected_side >= SIDE_Z_MAX || selected_side < 0 ? 0 : selected_side + 1;
    bounds_display_mode = BOUNDS_BOXES;
    measure_object_bounds();
    redraw();
    return 0;
}

int move_box_side_in(void*) {
    move_box_side(1.0);
    return 0;
}

int move_box_side_out(void*) {
    move_box_side(-1.0);
    return 0;
}

int reset_collide_bounds(void*) {
    // Goes ahead only when the request returns 1.
    if (system_request("Reset Collide Bounds ?", 0, 0, 15) != 1) return 0;
    walk_posed_model();
    // When nothing was measured, the existing bounds are kept but the meshes are still refilled
    // below.
    if (!bounds_display.measured) {
        show_status("Nothing shown to measure: collide bounds kept");
    } else {
        // The fixed-point extremes are divided by 16384 * scale_factor, and fill_box_meshes
        // multiplies by scale_factor again. A raw 32768 with scale 2 stores 1.0, which draws as 2.
        const double unit = 16384.0 * scale_factor;
        for (int a = 0; a < 3; a++) {
            collide_bounds[2 * a] = double(bounds_display.raw_min[a]) / unit;
            collide_bounds[2 * a + 1] = double(bounds_display.raw_max[a]) / unit;
        }
    }
    measure_object_bounds();
    redraw();
    return 0;
}

int remove_collide_bounds(void*) {
    if (system_request("Remove Collide Bounds ?", 0, 0, 15) != 1) return 0;
    walk_posed_model();
    for (double& side : collide_bounds) side = 0.0;
    measure_object_bounds();
    redraw();
    return 0;
}

int reset_mesh_offset(void*) {
    if (system_request("Reset Mesh Offset Getter ?", 0, 0, 15) != 1) return 0;
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    sint32 min[3], max[3];
    measure_local_extents(min, max);
    for (int a = 0; a < 3; a++) {
        // Dividing by scale_factor undoes the multiply in fill_box_meshes, so the collide box
        // matches the measured extents.
        collide_bounds[2 * a] = min[a] / scale_factor;
        collide_bounds[2 * a + 1] = max[a] / scale_factor;
    }
    fill_box_meshes(min, max);
    redraw();
    return 0;
}

int next_offset_side(void*) {
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    // Stepping by two keeps the side on maxima. Going past SIDE_Z_MAX or below 0 returns to
    // SIDE_X_MAX, and an even value is raised to the next odd side.
    selected_side += 2;
    if (selected_side > SIDE_Z_MAX || selected_side < 0) selected_side = SIDE_X_MAX;
    if (!(selected_side & 1)) selected_side++;
    sint32 min[3], max[3];
    measure_local_extents(min, max);
    redraw();
    return 0;
}

int move_offset_side_in(void*) {
    move_offset_side(1.0);
    return 0;
}

int move_offset_side_out(void*) {
    move_offset_side(-1.0);
    return 0;
}
