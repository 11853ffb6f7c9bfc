// The 3D view's redraw. Until the view is drawn by the renderer, a redraw
// only counts itself.
#pragma once

#include "platform/platform.h"

struct VIEW3D {
    sint32 redraw_switch;  // 0 makes print_objects do nothing (the WAD builder)
    sint32 redraws;        // redraws since the reset
};
extern VIEW3D view3d;

inline sint32& redraw_switch = view3d.redraw_switch;

void print_objects();
void reset_view3d();
