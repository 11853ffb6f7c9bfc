// The 3D view's background and frame.
#include <algorithm>

#include "screen/shell.h"
#include "winsys/winsys.h"

void clear_view() {
    if (editor_settings.view_target) {
        std::fill_n(editor_settings.view_target, size_t(view_width) * size_t(view_height), view_colour);
        return;
    }
    fill_rect(view_x, view_y, view_width, view_height, view_colour);
}

// The frame lies one pixel outside the view; where that falls off the
// surface (the left edge on the editor screen, all four edges in the lo-res
// view) the line is skipped, and the rest is cut to the surface.
void draw_view_frame() {
    if (!current_screen || editor_settings.view_target) return;
    const int sw = current_screen->width, sh = current_screen->height;
    const int left = view_x - 1, top = view_y - 1;
    const int right = view_x + view_width, bottom = view_y + view_height;
    const int x0 = std::max(left, 0), x1 = std::min(right, sw - 1);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, sh - 1);
    if (x0 > x1 || y0 > y1) return;
    if (top >= 0 && top < sh) draw_hline(x0, top, x1 - x0 + 1, 1);
    if (bottom >= 0 && bottom < sh) draw_hline(x0, bottom, x1 - x0 + 1, 1);
    if (left >= 0 && left < sw) draw_vline(left, y0, y1 - y0 + 1, 1);
    if (right >= 0 && right < sw) draw_vline(right, y0, y1 - y0 + 1, 1);
    refresh_rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
