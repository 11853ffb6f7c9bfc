/*
 * Draws the info panel's pages into the rectangle held by info_panel. Each page function returns
 * at once unless the hi-res screen is open. Otherwise it gathers figures from the object,
 * animation and renderer tables and writes its lines between begin_page and end_page. begin_page
 * hides the pointer and fills the background with pen 3; end_page refreshes the rectangle and
 * shows the pointer again. print_info_panel picks the page from info_panel.mode, and
 * step_info_panel cycles that mode when a click lands inside the panel.
 */
#include "screen/info_panel.h"

#include <cstdarg>
#include <cstdio>

#include "model/bounds.h"
#include "model/key_frames.h"
#include "screen/screen.h"
#include "screen/shell.h"
#include "render3d/render3d.h"
#include "winsys/winsys.h"

INFO_PANEL info_panel;
// Stays null until something sets it; while null, the texture page draws nothing and the panel
// keeps whatever it showed before.
void (*info_texture_drawer)() = nullptr;

void reset_info_panel() { info_panel = INFO_PANEL{}; }

namespace {
void print_at(int x_offset, int y_offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
void panel_line(int y_offset, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a 256-byte buffer, so longer text is cut short by vsnprintf. The result is then
// passed as a %s argument, so a percent sign produced by a value is printed as it is and never
// read as a format.
void print_panel_text(int x_offset, int y_offset, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    print_fmt(info_panel.x + x_offset, info_panel.y + y_offset, "%s", text);
}

void print_at(int x_offset, int y_offset, const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_panel_text(x_offset, y_offset, format, args);
    va_end(args);
}

// A page line at the panel's left margin.
void panel_line(int y_offset, const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_panel_text(2, y_offset, format, args);
    va_end(args);
}

// Both conditions are needed: the mode must be hi-res and a screen must be open, or every page
// function draws nothing.
bool panel_shown() { return display_mode == DISPLAY_HIRES && current_screen; }

// Must be paired with end_page, which shows the pointer again and refreshes the same rectangle
// this fills.
void begin_page() {
    hide_pointer();
    fill_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height, 3);
    text_pen = 1;
}

void end_page() {
    refresh_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height);
    show_pointer();
}

void bounds_lines(int y_offset, const char* title, const BOUNDS_RECORD& b) {
    panel_line(y_offset, "%s%d", title, b.radius);
    panel_line(y_offset + 10, "Xmin:%d  Xmax:%d", b.x_min, b.x_max);
    panel_line(y_offset + 20, "Ymin:%d  Ymax:%d", b.y_min, b.y_max);
    panel_line(y_offset + 30, "Zmin:%d  Zmax:%d", b.z_min, b.z_max);
}

bool counted(const EDIT_OBJECT& obj) { return obj.used && obj.shown; }

// Face types of each family of the polygon counts page: triangle, quad,
// double-sided triangle, double-sided quad.
struct FAMILY_ROW {
    const char* label;
    int types[4];
};
// Each row's four numbers index per_type in print_polygon_counts, so every type here must stay
// below COUNTED_FACE_TYPES.
const FAMILY_ROW families[] = {
    {"FLAT", {2, 3, 18, 19}},      {"FLATLIT", {10, 11, 26, 27}}, {"GOURAUD", {4, 5, 20, 21}},
    {"TMAP", {6, 7, 22, 23}},      {"GTMAP", {8, 9, 24, 25}},     {"WTMAP", {14, 15, 30, 31}},
    {"WGTMAP", {16, 17, 32, 33}},  {"TRANS", {12, 13, 28, 29}},   {"ENV", {46, 47, 60, 61}},
    {"TM_ENV", {48, 49, 62, 63}},  {"TR_ENV", {50, 51, 64, 65}},  {"G_TR", {40, 41, 54, 55}},
    {"TM_TR", {42, 43, 56, 57}},   {"WTM_TR", {44, 45, 58, 59}},  {"TM_TR_ENV", {52, 53, 66, 67}},
};
// The size of the per-type tally; a face whose type falls outside 0 to 99 is simply not counted.
enum { COUNTED_FACE_TYPES = 100 };
}  // namespace

void present_empty_info_panel() {
    if (!panel_shown()) return;
    begin_page();
    end_page();
}

void print_statistics_panel() {
    if (!panel_shown()) return;
    sint32 vertices = 0, faces = 0;
    // Walks the whole object_table, not only the first object_count slots, and adds up the slots
    // that are both used and shown.
    for (const EDIT_OBJECT& obj : object_table) {
        if (!counted(obj)) continue;
        vertices += obj.vertex_count;
        faces += obj.face_count;
    }
    sint32 last_frame = -1;
    // With no valid current animation, last_frame stays -1 and the line reads "(0--1)".
    if (current_anim >= 0 && current_anim < MAX_ANIMS) last_frame = anim_table[current_anim].frame_count - 1;
    // If no used and shown slot is found, the M: figure shows object_count.
    sint32 first_shown = object_count;
    for (sint32 i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        if (counted(object_table[i])) {
            first_shown = i;
            break;
        }
    }
    const BOUNDS_DISPLAY& m = bounds_display;
    // The fields are listed in BOUNDS_RECORD's order: radius, then the x, y and z minimum and
    // maximum pairs.
    const BOUNDS_RECORD local_bounds = {m.measured_radius, m.bound_min[0], m.bound_max[0], m.bound_min[1],
                                        m.bound_max[1],     m.bound_min[2], m.bound_max[2]};

    begin_page();
    panel_line(2, "Vertices:%d  Polygons:%d", vertices, faces);
    panel_line(12, "Anim:%d Frame:%d (%d-%d)", current_anim, current_frame, 0, last_frame);
    panel_line(22, "Polygons printed:%d", draw_state.entry_count);
    panel_line(32, "Lines:%d Triag:%d  Quads:%d", mesh_compiler.lines, mesh_compiler.triangles,
               mesh_compiler.quads);
    panel_line(42, "Scale Factor:%f", scale_factor);
    bounds_lines(62, "   GLOBAL BOUNDS  R:", info_panel.global_bounds);
    bounds_lines(112, "   LOCAL BOUNDS  R:", local_bounds);
    // The box's maxima in game units, truncated as the static collision box is.
    panel_line(152, "X:%d Y:%d Z:%d M:%d", clamp_to_int32(collide_bounds[SIDE_X_MAX] * scale_factor),
               clamp_to_int32(collide_bounds[SIDE_Y_MAX] * scale_factor),
               clamp_to_int32(collide_bounds[SIDE_Z_MAX] * scale_factor), first_shown);
    end_page();

    char text[64];
    // These three boxes lie outside the panel rectangle at fixed screen positions, so they are
    // drawn after end_page.
    std::snprintf(text, sizeof text, "Transparency %s", trans_option == 1 ? "ON" : "OFF");
    show_text_box(256, 540, 80, 8, text);
    std::snprintf(text, sizeof text, "Env mapping %s", env_mode == 1 ? "ON" : "OFF");
    show_text_box(256, 552, 80, 8, text);
    std::snprintf(text, sizeof text, "Envmap Level %d", env_level);
    show_text_box(256, 564, 80, 8, text);
}

void print_object_info() {
    if (!panel_shown()) return;
    // last_kind ends up as the kind of the highest-numbered used slot below the count.
    sint32 on = 0, off = 0, last_kind = -1;
    bool any_used = false;
    for (sint32 i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        const EDIT_OBJECT& obj = object_table[i];
        if (!obj.used) continue;
        any_used = true;
        last_kind = obj.kind;
        if (obj.shown)
            on++;
        else
            off++;
    }
    begin_page();
    panel_line(2, "  OBJECT INFORMATION");
    panel_line(12, "Objects:%d ON:%d OFF:%d", object_count, on, off);
    // Without a used slot there is no kind to report.
    if (any_used) panel_line(22, "%s", object_kind_text(last_kind));
    panel_line(32, "     FLAGS");
    panel_line(52, "%s", subdivide ? "Subdivision ON" : "Subdivision OFF (default)");
    panel_line(62, "%s", collision_off ? "Static Collision OFF" : "Static Collision ON (dflt)");
    end_page();
}

void print_vertex_info() {
    if (!panel_shown()) return;
    const VERTEX_SELECTION& v = info_panel.vertex_selection;
    // Scales by 10430, truncates, then keeps the low 16 bits. For example, 1.0 gives 10430, and
    // -1.0 gives -10430, which wraps to 55106.
    auto angle = [](double radians) { return int(uint16(uint32(clamp_to_int32(radians * 10430.0)))); };
    begin_page();
    panel_line(2, " VERTEX INFORMATION");
    panel_line(12, "Object Number:%d", v.object);
    panel_line(22, "Polygon Number:%d", v.polygon);
    panel_line(32, "Vertex Number:%d", v.vertex);
    panel_line(42, "Vertex Yaw:%d", angle(v.yaw));
    panel_line(52, "Vertex Pitch:%d", angle(v.pitch));
    // A size of 1.0 prints "100%"; the doubled percent sign prints one literal sign.
    panel_line(62, "Vertex Size:%d%%", clamp_to_int32(v.size * 100.0));
    end_page();
}

void print_polygon_counts() {
    if (!panel_shown()) return;
    // Starts at zero for every type, so an empty table shows all zeros.
    sint32 per_type[COUNTED_FACE_TYPES] = {};
    for (const EDIT_OBJECT& obj : object_table) {
        if (!counted(obj)) continue;
        for (const EDIT_FACE& f : obj.faces)
            if (f.type >= 0 && f.type < COUNTED_FACE_TYPES) per_type[f.type]++;
    }
    begin_page();
    panel_line(2, "    POLYGON COUNTS");
    panel_line(12, "TRI/QUADS /DOUBLE_SIDED ");
    int y = 32;
    for (const FAMILY_ROW& row : families) {
        panel_line(y, "%s", row.label);
        // The four counts sit at offsets 48, 68, 88 and 108: triangle, quad, double-sided
        // triangle, then double-sided quad.
        for (int c = 0; c < 4; c++) print_at(48 + 20 * c, y, "%d", per_type[row.types[c]]);
        y += 10;
    }
    panel_line(y, "NULL//LINE");
    // The NULL and LINE counts line up under the third and fourth columns.
    print_at(88, y, "%d", per_type[FT_NULL]);
    print_at(108, y, "%d", per_type[FT_LINE]);
    end_page();
}

void draw_anim_stats() {
    if (!panel_shown()) return;
    // Products in 64 bits: frame counts from a file may be large.
    sint64 total = 0, rebuilt = 0, absolute = current_frame;
    // Caps the loop at MAX_ANIMS even if anim_count is larger.
    const sint32 n = anim_count < MAX_ANIMS ? anim_count : MAX_ANIMS;
    for (sint32 i = 0; i < n; i++) {
        const EDIT_ANIM& anim = anim_table[i];
        if (!anim.used || anim.frames.empty()) continue;
        total += anim.frame_count;
        rebuilt += interpolated_frame_count(i);
        // Builds a frame index across all animations. For example, with used animations of 10 and
        // 20 frames, current_anim 1 and current_frame 5 give 15.
        if (i < current_anim) absolute += anim.frame_count;
    }
    // Bytes per frame grow with the object count: 10 objects give 60. In that case 100 frames
    // print "TotMem: 5K", since 6000/1024 truncates to 5.
    const sint64 bytes = 4 * sint64(object_count) + 20;
    sint64 frames = 0, current_rebuilt = 0;
    sint32 step = 0;
    if (current_anim_valid()) {
        frames = anim_table[current_anim].frame_count;
        current_rebuilt = interpolated_frame_count(current_anim);
        step = anim_table[current_anim].interp_step;
    }
    typedef long long ll;
    begin_page();
    panel_line(2, "   ANIM INFORMATION");
    panel_line(22, "Number Anims:%d ", anim_count);
    // The figure after OR leaves out the frames that interpolated_frame_count reports.
    panel_line(32, "Total Frames:%lld OR %lld", ll(total), ll(total - rebuilt));
    panel_line(42, "TotMem: %lldK OR %lldK ", ll(total * bytes / 1024), ll((total * bytes - rebuilt * bytes) / 1024));
    if (step == 0)
        panel_line(62, "Interpolation: None ");
    else
        panel_line(62, "Interpolation:%d in %d ", step, step + 1);
    panel_line(72, "Interpolated: %lld OF %lld", ll(current_rebuilt), ll(frames));
    panel_line(82, "Current Velocity: %.3f", forward_velocity_at_frame());
    panel_line(92, "Mem: %lld OR %lld", ll(frames * bytes), ll(frames * bytes - current_rebuilt * bytes));
    // Shows current_frame counted from one, so frame 0 prints as 1.
    panel_line(112, "Current Frame: %lld OF %lld ", ll(sint64(current_frame) + 1), ll(frames));
    panel_line(122, "Anim:%d Frame: %lld", current_anim, ll(absolute));
    end_page();
}

void print_info_panel() {
    switch (info_panel.mode) {
    case INFO_OBJECT: print_object_info(); break;
    case INFO_TEXTURE:
        if (info_texture_drawer) info_texture_drawer();
        break;
    case INFO_VERTEX: print_vertex_info(); break;
    case INFO_ANIM_STATS: draw_anim_stats(); break;
    case INFO_POLYGON_COUNTS: print_polygon_counts(); break;
    // Covers INFO_STATISTICS and also any mode value outside the named pages.
    default: print_statistics_panel(); break;
    }
}

void step_info_panel(int step) {
    const INFO_PANEL& p = info_panel;
    // Both edges count as inside, so the panel answers over width+1 by height+1 pixels.
    if (mouse_x < p.x || mouse_x > p.x + p.width || mouse_y < p.y || mouse_y > p.y + p.height) return;
    sint32 mode = info_panel.mode + step;
    // Wraps in both directions: page 5 plus one gives 0, and page 0 minus one gives 5.
    if (mode > INFO_PAGES - 1) mode = 0;
    if (mode < 0) mode = INFO_PAGES - 1;
    info_panel.mode = mode;
    print_info_panel();
    // Pausing and then waiting for the button's release makes one click step exactly one page.
    wait_frames(6);
    wait_release();
}
