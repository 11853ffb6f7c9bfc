// The key table shared by the main loop, the animation editor and the lo-res
// view, and its dispatch.
#include "app/app.h"
#include "screen/palette.h"
#include "screen/anim_list.h"
#include "screen/view3d.h"
#include "anim_editor/anim_editor.h"
#include "files/game_exports.h"
#include "mesh_tools/bounds_display.h"
#include "mesh_tools/quadify.h"

// Rows still on the placeholder name the command that will replace it.
KEY_BINDING key_table[KEY_TABLE_ROWS + 1] = {
    {0, 0x35, toggle_lighting},     // /
    {0, 0x1F, save_anim_text},      // S
    {0, 0x2F, toggle_vertex_numbers}, // V
    {0, 0x01, quit_program},        // Escape
    {0, 0x10, view_distance_down},  // Q
    {0, 0x2C, view_distance_up},    // Z
    {0, 0x2D, view_rotate_z_minus}, // X
    {0, 0x2E, view_rotate_z_plus},  // C
    {3, 0xD3, view_pan_left},       // Delete
    {3, 0xD1, view_pan_right},      // Page Down
    {3, 0xC7, view_pan_up},         // Home
    {3, 0xCF, view_pan_down},       // End
    {0, 0xCD, view_rotate_y_plus},  // Right
    {0, 0xCB, view_rotate_y_minus}, // Left
    {0, 0xC8, view_rotate_x_plus},  // Up
    {0, 0xD0, view_rotate_x_minus}, // Down
    {0, 0x3D, leave_anim_editor},   // F3
    {0, 0x3E, run_anim_editor},     // F4
    {0, 0x33, prev_anim_frame},     // comma
    {0, 0x34, next_anim_frame},     // full stop
    {0, 0x26, play_anim},           // L
    {0, 0x30, toggle_link_lock},    // B
    {0, 0x19, start_pick_colour},   // P
    {0, 0x18, set_view_colour},     // O
    {0, 0x39, print_objects},       // Space
    {0, 0x24, join_picked_polys},   // J
    {0, 0x3B, show_help},           // F1
    {0, 0x4E, raise_velocities},    // numeric +
    {0, 0x0C, lower_velocities},    // minus
    {0, 0x58, dump_screen_pcx},     // F12
    {0, 0, nullptr},
};

int find_key_row(const KEY_BINDING* table, int qualifiers, int scan) {
    if (!table) return -1;
    // The lock toggles live above the low four bits and never take part.
    int q = qualifiers & 0x0F;
    for (int i = 0; table[i].handler; i++) {
        if (table[i].scan != scan) continue;
        if (q == 0 || (q & table[i].mask)) return i;
    }
    return -1;
}

int dispatch_key(const KEY_BINDING* table, int qualifiers, int scan) {
    int row = find_key_row(table, qualifiers, scan);
    if (row < 0) return 0;
    table[row].handler();
    return 1;
}
