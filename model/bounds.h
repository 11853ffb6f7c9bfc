// The collision box, the mesh offset and the last measurement of the posed
// model: the state the BOUNDS, OFFSET and MISC pages edit and the 3D view
// shows.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"

// Sides of the collision box, in the order it is stored.
enum { SIDE_X_MIN, SIDE_X_MAX, SIDE_Y_MIN, SIDE_Y_MAX, SIDE_Z_MIN, SIDE_Z_MAX, BOX_SIDES };

// Bounds display modes (0 none).
enum { BOUNDS_NONE, BOUNDS_BOX, BOUNDS_SPHERES, BOUNDS_BOXES, BOUNDS_MESH_OFFSET };

enum { VALUE_TEXT_SIZE = 32 };

struct BOUNDS_DISPLAY {
    double collide_bounds[BOX_SIDES] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};  // all 0.0: removed
    sint32 selected_side = 0;
    sint32 bounds_display_mode = 0;  // the 3D view's, not the screen's display_mode
    // The last measurement of the posed model: raw fixed point (14 fractional
    // bits) and whole units. The statistics page and the exports read it; the
    // mesh-offset extents never replace it.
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
