/*
 * Counts redraws while redraw_switch is nonzero; the reset turns it back on.
 */
#include "editor/view3d.h"

VIEW3D view3d = {1, 0};

void print_objects() {
    if (view3d.redraw_switch == 0) return;
    view3d.redraws++;
}

void reset_view3d() { view3d = VIEW3D{1, 0}; }
