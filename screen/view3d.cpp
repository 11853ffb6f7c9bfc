// The 3D view's redraw: the object tree, the floor grid, the markers and the
// vertex numbers, drawn by the renderer into the view and presented at once.
#include "screen/view3d.h"

#include <algorithm>
#include <initializer_list>

#include "screen/screen.h"
#include "model/node_walk.h"
#include "render3d/render3d.h"
#include "winsys/winsys.h"

VIEW3D view3d;
void (*view_interp_drawer)() = nullptr;

void reset_view3d() { view3d = VIEW3D{}; }

namespace {

struct MARKER_LINE {
    int from, to, colour;
};

// A marker mesh: centre 0, radius 350, flags 1, no normals, LINE records only.
MESH_BUFFER marker_mesh(std::initializer_list<std::initializer_list<int>> corners,
                        std::initializer_list<MARKER_LINE> lines) {
    // The six header words, three per corner, a 0, the line count, then four words per line;
    // draw_floor_grid rewrites corners from MESH_HEADER_WORDS on and measure_node_bounds reads the
    // count at index 5, so this header must keep that length.
    MESH_BUFFER m = {0, 0, 0, 350, 1, sint16(corners.size())};
    for (const auto& c : corners)
        for (int v : c) m.push_back(sint16(v));
    m.push_back(0);
    m.push_back(sint16(lines.size()));
    for (const MARKER_LINE& l : lines) {
        for (int w : {int(MESH_LINE), l.from, l.to, l.colour}) m.push_back(sint16(w));
    }
    return m;
}

VIEW_MARKERS build_markers() {
    VIEW_MARKERS k;
    k.grid_tile = marker_mesh({{-64, 0, 64}, {64, 0, 64}, {-64, 0, -64}, {-64, 16, -64}},
                              {{0, 1, 1}, {2, 0, 1}, {2, 3, 1}});
    k.block = marker_mesh({{-512, 0, -512}, {-512, 0, 512}, {512, 0, 512}, {512, 0, -512},
                           {-512, -1024, -512}, {-512, -1024, 512}, {512, -1024, 512},
                           {512, -1024, -512}},
                          {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}, {0, 4, 1}, {1, 5, 1},
                           {2, 6, 1}, {3, 7, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 4, 1}});
    // A 32-unit cube in colour 2, with a ninth point at z 32 joined in colour 1 to the four
    // corners of the z = 16 face.
    k.origin = marker_mesh({{-16, 16, -16}, {-16, 16, 16}, {16, 16, 16}, {16, 16, -16},
                            {-16, -16, -16}, {-16, -16, 16}, {16, -16, 16}, {16, -16, -16},
                            {0, 0, 32}},
                           {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}, {3, 0, 2}, {0, 4, 2}, {1, 5, 2},
                            {2, 6, 2}, {3, 7, 2}, {4, 5, 2}, {5, 6, 2}, {6, 7, 2}, {7, 4, 2},
                            {6, 8, 1}, {1, 8, 1}, {2, 8, 1}, {5, 8, 1}});
    return k;
}

VIEW_MARKERS& markers() {
    static VIEW_MARKERS instance = build_markers();
    return instance;
}

void draw_mesh(const MESH_BUFFER& mesh) {
    if (!mesh.empty()) print_mesh(mesh.data(), sint32(mesh.size()));
}

// Push, draw, pop; nothing when the stack is full.
void draw_marker(const MESH_BUFFER& mesh) {
    if (!push_matrix()) return;
    draw_mesh(mesh);
    pop_matrix();
}

void begin_scene() {
    // start_view_placement pushes the model's matrix and end_scene's pop_matrix removes it, so the
    // two go as a pair.
    clear_view();
    start_view_placement();
}

void end_scene() {
    pop_matrix();
    sort_draw_list();
    print_draw_list_fx();
}

// Mesh-offset display: the objects without their placements over the boxes.
void print_mesh_offsets() {
    begin_scene();
    for (int slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++)
        if (node_drawable(object_table[slot])) draw_mesh(object_table[slot].mesh);
    draw_mesh(bound_box_mesh);
    draw_mesh(collide_box_mesh);
    end_scene();
    draw_view_frame();
    print_info_panel();
}

// True when the current frame's y = 0 plane passes within a unit of the eye.
bool floor_plane_holds_eye() {
    // The eye is the view's origin; its height over the plane is minus the y
    // row of the inverse rotation applied to the translation (which carries
    // 14 fractional bits, as the rotation does).
    const MATRIX_3X4& m = current_matrix();
    // Each product carries twice the fractional bits of its factors, hence a unit of 1 << (2 *
    // FIXED_SHIFT); 64 bits keep the sum from wrapping, and the sign left off does not matter to
    // this symmetric test.
    sint64 height = 0;
    for (int r = 0; r < 3; r++) height += sint64(m.m[r][1]) * m.m[r][3];
    const sint64 one_unit = sint64(1) << (2 * FIXED_SHIFT);
    return height > -one_unit && height < one_unit;
}

}  // namespace

void start_camera(const POSITION_3D& camera) {
    init_draw_list();
    set_camera(camera);
    set_light_direction(light_angle_1, light_angle_2);
}

void start_view_placement() {
    start_camera(camera_placement);
    push_matrix();
    translate_abs(object_view.x, object_view.y, object_view.z);
    rotate_yxz(object_view.rot_y, object_view.rot_x, object_view.rot_z);
}

const VIEW_MARKERS& view_markers() { return markers(); }

void draw_block_marker() { draw_marker(markers().block); }
void draw_origin_marker() { draw_marker(markers().origin); }
void draw_pivot_marker() { draw_marker(markers().origin); }

void print_node_tree(int slot) {
    walk_tree(slot, [](int s) {
        EDIT_OBJECT& obj = object_table[s];
        if (!node_drawable(obj)) return;
        if (view3d.pivot_points_on) draw_pivot_marker();
        tag_object = s;
        draw_mesh(obj.mesh);
        if (bounds_display_mode == BOUNDS_SPHERES) print_node_sphere(obj.mesh, 1);
    });
}

void draw_floor_grid(sint32 dx, sint32 dz) {
    const sint32 s = grid_spacing;
    if (s <= 0 || floor_plane_holds_eye()) return;
    MESH_BUFFER& tile = markers().grid_tile;
    // A tile spans 2s per side, so spacing 64 puts its corners at plus or minus 64 while the tick
    // stays 16 high.
    const sint16 corners[4][3] = {{sint16(-s), 0, sint16(s)}, {sint16(s), 0, sint16(s)},
                                  {sint16(-s), 0, sint16(-s)}, {sint16(-s), 16, sint16(-s)}};
    for (int c = 0; c < 4; c++)
        for (int a = 0; a < 3; a++) tile[MESH_HEADER_WORDS + 3 * c + a] = corners[c][a];
    // Spacing 64 gives 32 columns and 16 rows, so i runs -8 to 8 and j -16 to 16: 17 by 33 tiles;
    // at spacing 32 or less the numerators halve, so 16 gives 33 by 65.
    const sint32 columns = s > 32 ? 2048 / s : 1024 / s;
    const sint32 rows = s > 32 ? 1024 / s : 512 / s;
    for (sint32 i = -(rows / 2); i <= rows / 2; i++) {
        for (sint32 j = -(columns / 2); j <= columns / 2; j++) {
            // A full stack ends the whole grid, not just this tile.
            if (!push_matrix()) return;
            // Tiles sit 2s apart along x (i) and z (j), moved by the offsets; the 64-bit product
            // is saturated, so large spacings cannot wrap.
            translate_rel(sat32(2 * sint64(s) * i - dx), 0, sat32(2 * sint64(s) * j - dz));
            draw_mesh(tile);
            pop_matrix();
        }
    }
}

void print_vertex_numbers() {
    if (!current_screen) return;
    text_pen = 4;
    const sint32 m = VERTEX_NUMBER_MARGIN;
    for (sint32 i = 0; i < tag_count && i < TAG_LIST_CAPACITY; i++) {
        const VERTEX_TAG& t = tag_list[i];
        // With the margin of 16 and clip_left 0, a number at x 15 is left out and one at x 16 is
        // printed.
        if (t.x < viewport.clip_left + m || t.x > viewport.clip_right - m) continue;
        if (t.y < viewport.clip_top + m || t.y > viewport.clip_bottom - m) continue;
        print_fmt(t.x, t.y, "%d", t.vertex);
    }
    text_pen = 1;
}

void print_objects() {
    // With the switch off, even the redraw count stays; with no screen, the count moves but
    // nothing is drawn.
    if (redraw_switch == 0) return;
    view3d.redraws++;
    // Without a screen the viewport names no pixels to draw into.
    if (!current_screen) return;
    if (bounds_display_mode == BOUNDS_MESH_OFFSET) {
        print_mesh_offsets();
        return;
    }
    begin_scene();
    translate_rel(fit_centre.x, fit_centre.y, fit_centre.z);
    tag_count = 0;

    // Vertex numbers force the tree walk even while the preview is on; with no animations, the
    // tree is drawn as well.
    if (interp_preview && anim_count >= 1 && vertex_numbers == 0) {
        if (view_interp_drawer) view_interp_drawer();
    } else {
        print_node_tree(0);
    }

    if (view3d.grid_on) {
        draw_floor_grid(floor_grid_offset(floor_scroll_x, grid_spacing), floor_grid_offset(floor_scroll_z, grid_spacing));
    }
    if (view3d.block_on) draw_block_marker();
    if (view3d.origin_on) draw_origin_marker();

    // BOUNDS_BOX draws the bounding box alone and BOUNDS_BOXES adds the collision box, both into
    // the same sorted draw list as the model.
    if (bounds_display_mode == BOUNDS_BOX || bounds_display_mode == BOUNDS_BOXES) draw_mesh(bound_box_mesh);
    if (bounds_display_mode == BOUNDS_SPHERES) print_radius_circle(info_panel.global_bounds.radius, 2);
    if (bounds_display_mode == BOUNDS_BOXES) draw_mesh(collide_box_mesh);

    end_scene();
    // The numbers are screen text: not part of a view drawn elsewhere.
    if (vertex_numbers && !editor_settings.view_target) print_vertex_numbers();
    draw_view_frame();
    if (!playing_flag) print_info_panel();
}

// --- Fit view and reset ---------------------------------------------------------

void measure_node_bounds(int slot, NODE_BOUNDS& bounds) {
    walk_tree(slot, [&bounds](int s) {
        const EDIT_OBJECT& obj = object_table[s];
        // Only shown, used objects count; a mesh too short for its header or for the vertex count
        // at index 5 (a negative count taken as 0) is skipped.
        if (!obj.shown || !obj.used) return;
        const MESH_BUFFER& mesh = obj.mesh;
        if (mesh.size() < size_t(MESH_HEADER_WORDS)) return;
        const sint64 n = std::max<sint64>(mesh[5], 0);
        if (sint64(mesh.size()) < MESH_HEADER_WORDS + 3 * n) return;
        const MATRIX_3X4& m = current_matrix();
        for (sint64 v = 0; v < n; v++) {
            const sint16* p = mesh.data() + MESH_HEADER_WORDS + 3 * v;
            for (int r = 0; r < 3; r++) {
                // t keeps the rotation's fractional bits: with 1 << 14 on the diagonal and no
                // translation, vertex (100, 0, 0) gives x = 1638400.
                sint64 t = sint64(p[0]) * m.m[r][0] + sint64(p[1]) * m.m[r][1] + sint64(p[2]) * m.m[r][2] +
                           m.m[r][3];
                bounds.min[r] = std::min(bounds.min[r], t);
                bounds.max[r] = std::max(bounds.max[r], t);
            }
        }
    });
}

void fit_view() {
    if (bounds_display_mode == BOUNDS_MESH_OFFSET) {
        // Mesh-offset mode has no fit: camera and centre go back to fixed values, and object_view
        // is left as it is.
        camera_placement = POSITION_3D{};
        fit_centre = POSITION_3D{0, 0, 1024, 0, 0, 0};
        print_objects();
        return;
    }
    NODE_BOUNDS b;
    // Inverted start bounds let the first vertex set both ends; if nothing is measured, each sum
    // is 0 and each half-extent negative, so the centre becomes 0 and the distance the minimum of
    // 80.
    for (int a = 0; a < 3; a++) b.min[a] = 2147483647, b.max[a] = -2147483647;
    camera_placement.x = camera_placement.y = camera_placement.z = 0;
    // Measured with a zero camera and without object_view's placement.
    start_camera(POSITION_3D{});
    measure_node_bounds(0, b);

    // Shifting by 15 halves the sum and drops 14 fractional bits: x from 100 to 300 units gives a
    // sum of 6553600 and a centre of -200.
    fit_centre.x = sat32(asr64(-(b.max[0] + b.min[0]), 15));
    fit_centre.y = sat32(asr64(-(b.max[1] + b.min[1]), 15));
    fit_centre.z = sat32(asr64(-(b.max[2] + b.min[2]), 15));
    sint64 d = (b.max[0] - b.min[0]) / 2;
    for (int a = 1; a < 3; a++) d = std::max(d, (b.max[a] - b.min[a]) / 2);
    // A half-extent of 100 units (d = 100 << 14) gives a distance of focal_length.
    const sint64 distance = asr64(d, 14) * viewport.focal_length / 100;
    object_view.z = sat32(std::max<sint64>(distance, FIT_VIEW_MIN_DISTANCE));
    print_objects();
}

int fit_view(void*) {
    fit_view();
    return 0;
}

void reset_camera() {
    object_view = POSITION_3D{0, 0, VIEW_DISTANCE_START, 0, 0, 0};
    camera_placement = POSITION_3D{};
    fit_centre = POSITION_3D{};
}

int reset_camera(void*) {
    reset_camera();
    return 0;
}
