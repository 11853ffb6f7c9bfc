/*
 * Draws the object list panel: up to 50 rows from the main list slider's top, one 9-pixel row per
 * slot, each used object showing its visibility, kind letter, vertex and face counts and name.
 * draw_object_list always ends by redrawing the 3D view, even when the list itself is not drawn.
 * show_object_list puts the slider back at the top over object_count before drawing.
 */
#include "editor/object_list.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/screen_layout.h"
#include "editor/shell.h"
#include "winsys/winsys.h"

OBJECT_LIST object_list;

void reset_object_list() { object_list = OBJECT_LIST{}; }

void draw_object_list() {
    object_list.list_mode = 1;
    if (display_mode == DISPLAY_HIRES && current_screen) {
        const int x = object_list.x, y = object_list.y;
        // A negative slider top is taken as 0, and the end is held to both object_count and
        // MAX_OBJECTS; for example a top of 10 with 30 objects draws slots 10 to 29.
        sint32 first = std::max<sint32>(main_list_slider().slider_top, 0);
        sint32 last = std::min<sint32>(first + 50, std::min<sint32>(object_count, MAX_OBJECTS));
        hide_pointer();
        fill_rect(x, y, object_list.width, object_list.height, 3);
        text_pen = 1;
        print_fmt(x + 2, y + 1, "        OBJECTS");
        print_fmt(x + 2, y + 10, "Status Lit Vert Face Name");
        for (sint32 slot = first; slot < last; slot++) {
            const EDIT_OBJECT& obj = object_table[slot];
            // row_y comes from the slot's distance from first, so an unused slot leaves a blank
            // row rather than closing the gap.
            if (!obj.used) continue;
            int row_y = y + 20 + 9 * (slot - first);
            print_fmt(x + 64, row_y, "%s", obj.name);
            print_fmt(x + 1, row_y, "%s", obj.shown ? "ON" : "OFF");
            print_fmt(x + 18, row_y, "%s", object_kind_letter(obj.kind));
            print_fmt(x + 28, row_y, "%d", obj.vertex_count);
            print_fmt(x + 45, row_y, "%d", obj.face_count);
        }
        refresh_rect(x, y, object_list.width, object_list.height);
        show_pointer();
    }
    print_objects();
}

void show_object_list() {
    GADGET& slider = main_list_slider();
    slider.visible = 19;
    // The slider total is never below 1, even with no objects.
    slider.total = object_count > 0 ? object_count : 1;
    slider.slider_top = 0;
    object_list.list_mode = 1;
    // While the animation editor is active the slider is not drawn, but the list still is.
    if (display_mode == DISPLAY_HIRES && current_screen && !anim_editor_active) draw_slider(&slider);
    draw_object_list();
}

void show_list_panel() { show_object_list(); }
