/*
 * Draws the info panel's statistics page on the hi-res screen. It totals vertices and faces over
 * the used, shown objects, finds the first shown slot, and prints these with the current animation
 * and frame, the mesh compiler's primitive tallies, the scale factor and two bounds blocks. The
 * panel rectangle is cleared, printed and refreshed while the pointer is hidden; three text boxes
 * for transparency and environment mapping are shown after the pointer returns.
 */
#include "editor/info_panel.h"

#include <cstdarg>
#include <cstdio>

#include "editor/editor.h"
#include "editor/shell.h"
#include "winsys/winsys.h"

INFO_PANEL info_panel;

void reset_info_panel() { info_panel = INFO_PANEL{}; }

namespace {
// The format attribute makes the compiler check each call's arguments against its printf-style
// format, argument 2 being the format and the variable arguments starting at 3.
void panel_line(int y_offset, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The line is formatted into 256 characters, with longer text cut, and printed 2 pixels in from
// the panel's left at y_offset below its top; passing it through "%s" keeps any percent sign in
// the formatted text from being read as a format again.
void panel_line(int y_offset, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    print_fmt(info_panel.x + 2, info_panel.y + y_offset, "%s", text);
}

void bounds_lines(int y_offset, const char* title, const BOUNDS_RECORD& b) {
    panel_line(y_offset, "%s%d", title, b.radius);
    panel_line(y_offset + 10, "Xmin:%d  Xmax:%d", b.x_min, b.x_max);
    panel_line(y_offset + 20, "Ymin:%d  Ymax:%d", b.y_min, b.y_max);
    panel_line(y_offset + 30, "Zmin:%d  Zmax:%d", b.z_min, b.z_max);
}
}  // namespace

void print_statistics_panel() {
    // Nothing is drawn outside the hi-res mode or when no screen is open.
    if (display_mode != DISPLAY_HIRES || !current_screen) return;
    sint32 vertices = 0, faces = 0;
    for (const EDIT_OBJECT& obj : object_table) {
        if (!obj.used || !obj.shown) continue;
        vertices += obj.vertex_count;
        faces += obj.face_count;
    }
    sint32 last_frame = -1;
    // last_frame stays -1 when current_anim is outside the table, so the frame range then prints
    // as "(0--1)".
    if (current_anim >= 0 && current_anim < MAX_ANIMS) last_frame = anim_table[current_anim].frame_count - 1;
    // With no shown object, first_shown keeps object_count, and that number is printed after "M:".
    sint32 first_shown = object_count;
    for (sint32 i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        if (object_table[i].used && object_table[i].shown) {
            first_shown = i;
            break;
        }
    }
    // The local bounds and the collision box come with the bounds tools;
    // until then they read 0.
    const BOUNDS_RECORD local_bounds = {};
    const sint32 polygons_printed = draw_state.entry_count;
    const double collide_x_max = 0, collide_y_max = 0, collide_z_max = 0;

    hide_pointer();
    fill_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height, 3);
    text_pen = 1;
    panel_line(2, "Vertices:%d  Polygons:%d", vertices, faces);
    panel_line(12, "Anim:%d Frame:%d (%d-%d)", current_anim, current_frame, 0, last_frame);
    panel_line(22, "Polygons printed:%d", polygons_printed);
    panel_line(32, "Lines:%d Triag:%d  Quads:%d", mesh_compiler.lines, mesh_compiler.triangles,
               mesh_compiler.quads);
    panel_line(42, "Scale Factor:%f", scale_factor);
    bounds_lines(62, "   GLOBAL BOUNDS  R:", info_panel.global_bounds);
    bounds_lines(112, "   LOCAL BOUNDS  R:", local_bounds);
    // The three collide values are 0, so each product is 0 whatever the scale factor.
    panel_line(152, "X:%d Y:%d Z:%d M:%d", clamp_to_int32(collide_x_max * scale_factor),
               clamp_to_int32(collide_y_max * scale_factor),
               clamp_to_int32(collide_z_max * scale_factor), first_shown);
    refresh_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height);
    show_pointer();

    // The transparency option and the env level come with the face tools.
    const sint32 trans_option = 0, env_level = 0;
    char text[64];
    std::snprintf(text, sizeof text, "Transparency %s", trans_option == 1 ? "ON" : "OFF");
    show_text_box(256, 540, 80, 8, text);
    // env_mode comes from shared state, while transparency and envmap level come from the local
    // constants, so those two always print "OFF" and 0.
    std::snprintf(text, sizeof text, "Env mapping %s", env_mode == 1 ? "ON" : "OFF");
    show_text_box(256, 552, 80, 8, text);
    std::snprintf(text, sizeof text, "Envmap Level %d", env_level);
    show_text_box(256, 564, 80, 8, text);
}

// Draws the statistics page whatever info_panel.mode holds.
void print_info_panel() { print_statistics_panel(); }
