#include "editor/view3d.h"

#include "editor/info_panel.h"
#include "editor/shell.h"
#include "winsys/winsys.h"

VIEW3D view3d;

void reset_view3d() { view3d = VIEW3D{}; }

void print_objects() {
    if (view3d.redraw_switch == 0) return;
    view3d.redraws++;
    if (!current_screen) return;
    clear_view();
    draw_view_frame();
    print_info_panel();
}

namespace {
void show_value_box(int y, const char* label, sint32 value) {
    if (display_mode != DISPLAY_HIRES) return;
    hide_pointer();
    text_pen = 1;
    fill_rect(310, y, 18, 20, 0);
    print_fmt(310, y + 2, "%s", label);
    print_fmt(311, y + 10, "%d", value);
    refresh_rect(310, y, 18, 20);
    show_pointer();
}
}  // namespace

void show_fov() { show_value_box(632, "FOV", field_of_view); }
void show_cam_distance() { show_value_box(652, "CAM", camera_step); }
