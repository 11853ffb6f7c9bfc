// The 3D view: the redraw, the walk of the object tree, the floor grid and
// markers, and the view camera with its keys, buttons and sliders.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"
#include "render3d/fixed_math.h"
#include "model/bounds.h"
#include "screen/bound_circles.h"

enum {
    VIEW_FOV_START = 35, VIEW_FOV_STEP = 5,
    CAMERA_STEP_MIN = 10, CAMERA_STEP_MAX = 990, CAMERA_STEP_STEP = 10,
    GRID_SPACING_MIN = 16, GRID_SPACING_MAX = 1024,
    VIEW_TURN_STEP = 1820,          // 10 degrees in angle units
    VIEW_DISTANCE_START = 1000,
    FIT_VIEW_MIN_DISTANCE = 80,
    VERTEX_NUMBER_MARGIN = 16       // numbers this close to the view's edge are left out
};


struct VIEW3D {
    POSITION_3D camera_placement = {};                       // the pan keys move x and y
    POSITION_3D object_view = {0, 0, VIEW_DISTANCE_START, 0, 0, 0};  // z: viewing distance
    POSITION_3D fit_centre = {};                             // brings the model's centre to the rotation centre
    sint16 light_angle_1 = 0, light_angle_2 = 0;
    sint32 field_of_view = VIEW_FOV_START;  // degrees, 20 to 150 in steps of 5
    sint32 camera_step = 50;    // step of the distance and pan keys, 10 to 990
    sint32 redraw_switch = 1;   // 0 makes print_objects do nothing (the WAD builder)
    sint32 grid_spacing = 64;   // half the edge of a floor-grid tile, 16 to 1024
    uint8 grid_on = 0, block_on = 0, origin_on = 0, pivot_points_on = 0;
    uint8 interp_preview = 1;   // the interpolation preview toggle, on at start
    sint32 redraws = 0;         // redraws since the reset
};
extern VIEW3D view3d;

// Draws the objects in place of the tree walk while the interpolation preview
// is on (the animation editor fills it at start-up); null: nothing is drawn.
extern void (*view_interp_drawer)();

inline POSITION_3D& camera_placement = view3d.camera_placement;
inline POSITION_3D& object_view = view3d.object_view;
inline POSITION_3D& fit_centre = view3d.fit_centre;
inline sint16& light_angle_1 = view3d.light_angle_1;
inline sint16& light_angle_2 = view3d.light_angle_2;
inline sint32& redraw_switch = view3d.redraw_switch;
inline sint32& field_of_view = view3d.field_of_view;
inline sint32& camera_step = view3d.camera_step;
inline sint32& grid_spacing = view3d.grid_spacing;
inline uint8& interp_preview = view3d.interp_preview;
void reset_view3d();
// Empty draw list, the camera at the given placement (which resets the matrix
// stack) and the light: where every walk of the model starts.
void start_camera(const POSITION_3D& camera);
// start_camera at the view's camera, and the model's placement pushed: what
// every walk of the view (redraw, picking) starts from.
void start_view_placement();

// The marker meshes (only LINE records). The grid tile's corners follow the
// grid spacing each time the grid is drawn.
struct VIEW_MARKERS {
    MESH_BUFFER grid_tile, block, origin;
};
const VIEW_MARKERS& view_markers();

// --- Redraw -------------------------------------------------------------------
// Redraws the view and presents it; the info panel follows unless a player runs.
void print_objects();
// Draws an object and, through its child list, its children. Each slot is
// drawn at most once per call, children outside the object count are
// skipped, and a descent ends where the matrix stack is full.
void print_node_tree(int slot);
// The floor grid in the current frame's y = 0 plane. Nothing while the eye
// lies in that plane (as with nothing loaded and the view at its start): seen
// edge-on every line falls on the horizon and only the ticks would show.
void draw_floor_grid(sint32 dx, sint32 dz);
void draw_block_marker();
void draw_origin_marker();
void draw_pivot_marker();
void print_vertex_numbers();

// --- Camera -------------------------------------------------------------------
void reset_camera();
int reset_camera(void* arg);
// Fits the shown model into the view and redraws.
void fit_view();
int fit_view(void* arg);
// The smallest and largest transformed vertex per axis, 64-bit so that the
// sums and differences cannot wrap.
struct NODE_BOUNDS {
    sint64 min[3], max[3];
};
// Widens bounds by a node and its children (walked as print_node_tree walks).
void measure_node_bounds(int slot, NODE_BOUNDS& bounds);

// Key handlers: change the value, empty the key queue, redraw once.
void view_distance_down();
void view_distance_up();
void view_pan_left();
void view_pan_right();
void view_pan_up();
void view_pan_down();
void view_rotate_z_minus();
void view_rotate_z_plus();
void view_rotate_x_plus();
void view_rotate_x_minus();
void view_rotate_y_plus();
void view_rotate_y_minus();
void toggle_lighting();
void toggle_vertex_numbers();

// FOV and CAM buttons and their value boxes.
int fov_up(void* arg);
int fov_down(void* arg);
int cam_distance_up(void* arg);
int cam_distance_down(void* arg);
void show_fov();
void show_cam_distance();

// Light sliders: the event's slider (or the main screen's) gives the value.
int on_light_slider_a(void* arg);
int on_light_slider_b(void* arg);

int double_grid(void* arg);
int halve_grid(void* arg);

// Display toggles of the MAIN menu.
int toggle_grid(void* arg);
int toggle_block(void* arg);
int toggle_origin(void* arg);
int toggle_pivot_points(void* arg);
