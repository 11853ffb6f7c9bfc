// The 3D view: its redraw and the camera readouts.
#pragma once

#include "platform/platform.h"

struct VIEW3D {
    sint32 redraw_switch = 1;   // 0 makes print_objects do nothing (the WAD builder)
    sint32 redraws = 0;         // redraws since the reset
    sint32 field_of_view = 35;  // degrees, 20 to 150 in steps of 5
    sint32 camera_step = 50;    // step of the distance and pan keys, 10 to 990
};
extern VIEW3D view3d;

inline sint32& redraw_switch = view3d.redraw_switch;
inline sint32& field_of_view = view3d.field_of_view;
inline sint32& camera_step = view3d.camera_step;

// Redraws the view. Until the renderer draws the model here it clears the
// view, frames it and redraws the info panel.
void print_objects();
// The FOV and CAM value boxes beside the view.
void show_fov();
void show_cam_distance();
void reset_view3d();
