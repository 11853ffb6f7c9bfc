// Collision bounds, mesh offsets, radius factors, object scale and the
// screen dump: the tools of the BOUNDS, OFFSET and MISC pages that size the
// model for the game.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"

// Sides of the collision box, in the order it is stored.
enum { SIDE_X_MIN, SIDE_X_MAX, SIDE_Y_MIN, SIDE_Y_MAX, SIDE_Z_MIN, SIDE_Z_MAX, BOX_SIDES };

// Bounds display modes (0 none).
enum { BOUNDS_NONE, BOUNDS_BOX, BOUNDS_SPHERES, BOUNDS_BOXES, BOUNDS_MESH_OFFSET };

enum {
    BOX_MESH_CORNERS = 8,
    BOX_MESH_LINES = 12,
    BOUND_BOX_COLOUR = 1,
    SIDE_HIGHLIGHT_COLOUR = 2,
    COLLIDE_BOX_COLOUR = 4,
    VALUE_TEXT_SIZE = 32,
    DUMP_WIDTH = 640,
    DUMP_HEIGHT = 480
};

struct BOUNDS_DISPLAY {
    double collide_bounds[BOX_SIDES] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};  // all 0.0: removed
    sint32 selected_side = 0;
    sint32 bounds_display_mode = 0;  // the 3D view's, not the screen's display_mode
    // The last measurement: raw fixed point (14 fractional bits) and whole units.
    sint64 raw_min[3], raw_max[3];
    sint32 bound_min[3], bound_max[3];
    sint32 measured_radius;
    sint32 measured;                 // 1 when a shown object with a radius took part
    MESH_BUFFER bound_box_mesh;      // 8 corners, 12 lines
    MESH_BUFFER collide_box_mesh;    // 8 corners, two quads over the selected side, 12 lines
    sint32 dump_counter = 0;
    char radius_text[VALUE_TEXT_SIZE] = {};
    char scale_text[VALUE_TEXT_SIZE] = {};
};
extern BOUNDS_DISPLAY bounds_display;
void reset_bounds_display();

inline double (&collide_bounds)[BOX_SIDES] = bounds_display.collide_bounds;
inline sint32& selected_side = bounds_display.selected_side;
inline sint32& bounds_display_mode = bounds_display.bounds_display_mode;
inline MESH_BUFFER& bound_box_mesh = bounds_display.bound_box_mesh;
inline MESH_BUFFER& collide_box_mesh = bounds_display.collide_box_mesh;

// --- Measuring -------------------------------------------------------------------
// Poses the current frame and measures the posed model in its own frame:
// bounds, radius and both box meshes. Nothing measured gives 0s.
void measure_object_bounds();
// The measurement without the pose or the meshes (DEFAULT and REMOVE).
void walk_posed_model();
// Extents of the used, shown objects' own vertices x scale factor, without
// placement, into the measured bounds (whole units); then both meshes.
void measure_local_extents();
// Both box meshes from the measured bounds, the collision box and the side.
void fill_box_meshes();
// floor(sqrt(n)) over the whole int64 range (0 for n < 0).
sint64 int_sqrt64(sint64 n);

// --- BOUNDS page -------------------------------------------------------------------
int show_bound_box(void* arg);
int show_spheres(void* arg);
int show_boxes(void* arg);
int next_box_side(void* arg);
int move_box_side_in(void* arg);
int move_box_side_out(void* arg);
int reset_collide_bounds(void* arg);
int remove_collide_bounds(void* arg);
int grow_radius(void* arg);
int shrink_radius(void* arg);
int ask_radius(void* arg);
int clear_radius(void* arg);

// --- OFFSET page -------------------------------------------------------------------
int reset_mesh_offset(void* arg);
int next_offset_side(void* arg);
int move_offset_side_in(void* arg);
int move_offset_side_out(void* arg);

// --- MISC page: the scale factor ------------------------------------------------------
int double_scale(void* arg);
int halve_scale(void* arg);
int ask_scale(void* arg);
// True for a scale factor the model can use: finite, normal, non-zero.
bool usable_scale(double value);

// --- Circles (display mode 2) ------------------------------------------------------
// Nothing for a radius <= 0; else the circle of the mesh's radius about its
// centre, under the current matrix.
void print_node_sphere(const MESH_BUFFER& mesh, int colour);
// The circle of radius r about the current matrix's origin, projected with
// the viewport's perspective and written straight into the view's pixels.
void print_radius_circle(sint32 r, int colour);
// Midpoint circle of radius r about (cx, cy), each point clipped to the
// viewport (r above the cap draws nothing).
void draw_view_circle(sint64 cx, sint64 cy, sint64 r, int colour);
enum { CIRCLE_RADIUS_CAP = 32768 };

// --- Screen dump (F12) -----------------------------------------------------------------
// The view at 640 by 480 into "editNNNN.pcx" (counter + 1, 1000 becoming 1) in
// the current directory; the screen outside the view is left as it was.
// Failures (memory, encoding, saving) say so on the status line.
void dump_screen_pcx();
enum { DUMP_NAME_SIZE = 13 };
// "edit0000.pcx" with the counter's last three digits in characters 6 to 8.
void dump_file_name(sint32 counter, char name[DUMP_NAME_SIZE]);
