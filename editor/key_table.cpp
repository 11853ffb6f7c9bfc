// The key table shared by the main loop, the animation editor and the lo-res
// view, and its dispatch.
#include "editor/shell.h"
#include "editor/palette.h"
void print_objects();  // the 3D view

// Rows still on the placeholder name the command that will replace it.
KEY_BINDING key_table[KEY_TABLE_ROWS + 1] = {
    {0, 0x35, not_available_yet},   // /          toggle_lighting
    {0, 0x1F, not_available_yet},   // S          save_anim_text
    {0, 0x2F, not_available_yet},   // V          toggle_vertex_numbers
    {0, 0x01, quit_program},        // Escape
    {0, 0x10, not_available_yet},   // Q          view_distance_down
    {0, 0x2C, not_available_yet},   // Z          view_distance_up
    {0, 0x2D, not_available_yet},   // X          view_rotate_z_minus
    {0, 0x2E, not_available_yet},   // C          view_rotate_z_plus
    {3, 0xD3, not_available_yet},   // Delete     view_pan_left
    {3, 0xD1, not_available_yet},   // Page Down  view_pan_right
    {3, 0xC7, not_available_yet},   // Home       view_pan_up
    {3, 0xCF, not_available_yet},   // End        view_pan_down
    {0, 0xCD, not_available_yet},   // Right      view_rotate_y_plus
    {0, 0xCB, not_available_yet},   // Left       view_rotate_y_minus
    {0, 0xC8, not_available_yet},   // Up         view_rotate_x_plus
    {0, 0xD0, not_available_yet},   // Down       view_rotate_x_minus
    {0, 0x3D, not_available_yet},   // F3         leave_anim_editor
    {0, 0x3E, not_available_yet},   // F4         run_anim_editor
    {0, 0x33, not_available_yet},   // comma      prev_anim_frame
    {0, 0x34, not_available_yet},   // full stop  next_anim_frame
    {0, 0x26, not_available_yet},   // L          play_anim
    {0, 0x30, not_available_yet},   // B          toggle_link_lock
    {0, 0x19, start_pick_colour},   // P
    {0, 0x18, set_view_colour},     // O
    {0, 0x39, print_objects},       // Space
    {0, 0x24, not_available_yet},   // J          join_picked_polys
    {0, 0x3B, show_help},           // F1
    {0, 0x4E, not_available_yet},   // numeric +  raise_velocities
    {0, 0x0C, not_available_yet},   // minus      lower_velocities
    {0, 0x58, not_available_yet},   // F12        dump_screen_pcx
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
