// Palettes: the start-up ramps, the editor palette and the palette grid.
#include "screen/palette.h"

#include <cstring>

#include "screen/shell.h"
#include "screen/view3d.h"
#include "winsys/winsys.h"

PALETTE_STATE palette_state;

// Restores every field's default, so the grid origin goes back to (672, 670) until set_regions
// runs again.
void reset_palette_state() { palette_state = PALETTE_STATE{}; }

namespace {
// Editor colours 0 to 4 (6-bit R, G, B): panels, text, highlights, view, marks.
const uint8 editor_colour_table[5][3] = {
    {20, 40, 40}, {0, 0, 0}, {31, 63, 63}, {15, 30, 30}, {63, 0, 0}};
}  // namespace

void make_editor_palette() {
    // The whole game palette is copied first and only its first five colours (15 bytes) are
    // overwritten, so colours 5 to 255 match the game palette as it was at this call.
    std::memcpy(editor_palette, game_palette, PALETTE_BYTES);
    std::memcpy(editor_palette, editor_colour_table, sizeof editor_colour_table);
}

void init_palette() {
    // Four ramps of 64 levels in 6-bit values: colours 0 to 63 red, 64 to 127 green, 128 to 191
    // blue and 192 to 255 grey; colour 70, for example, is green at level 6.
    for (int k = 0; k < 64; k++) {
        uint8* red = &game_palette[3 * k];
        uint8* green = &game_palette[3 * (64 + k)];
        uint8* blue = &game_palette[3 * (128 + k)];
        uint8* grey = &game_palette[3 * (192 + k)];
        red[0] = uint8(k), red[1] = 0, red[2] = 0;
        green[0] = 0, green[1] = uint8(k), green[2] = 0;
        blue[0] = 0, blue[1] = 0, blue[2] = uint8(k);
        grey[0] = grey[1] = grey[2] = uint8(k);
    }
    palette_changed();
    build_shade_tables(0, 0, 0, game_palette);
    make_editor_palette();
    editor_colours = 1;
}

void set_palette() {
    set_screen_palette(editor_colours ? editor_palette : game_palette);
}

namespace {
// Cell corner of a colour in the grid.
void mark_cell(int colour, uint8 pen) {
    // Cells are 8 pixels in rows of 32: colour 37 is column 5, row 1, at (grid_x + 40, grid_y +
    // 8); the two 9-long lines close the 9 by 9 square's far corner.
    int cx = palette_state.grid_x + 8 * (colour & 31);
    int cy = palette_state.grid_y + 8 * (colour >> 5);
    draw_hline(cx, cy, 8, pen);
    draw_hline(cx, cy + 8, 9, pen);
    draw_vline(cx, cy, 8, pen);
    draw_vline(cx + 8, cy, 9, pen);
}
}  // namespace

void draw_palette_grid() {
    if (display_mode != DISPLAY_HIRES) return;
    const int X = palette_state.grid_x, Y = palette_state.grid_y;
    hide_pointer();
    fill_rect(X, Y - 10, 257, 9, 0);
    text_pen = 1;
    print_fmt(X + 44, Y - 10, "%d", left_colour);
    print_fmt(X + 196, Y - 10, "%d", right_colour);

    fill_rect(X + 64, Y - 12, 64, 10, left_colour);
    fill_rect(X + 128, Y - 12, 64, 10, right_colour);
    draw_hline(X + 64, Y - 12, 64, 3);
    draw_hline(X + 64, Y - 2, 64, 3);
    draw_vline(X + 64, Y - 12, 10, 3);
    draw_vline(X + 128, Y - 12, 10, 3);
    draw_hline(X + 129, Y - 12, 63, 4);
    draw_hline(X + 129, Y - 2, 63, 4);
    draw_vline(X + 129, Y - 12, 10, 4);
    draw_vline(X + 192, Y - 12, 10, 4);

    for (int c = 0; c < 256; c++) fill_rect(X + 8 * (c & 31), Y + 8 * (c >> 5), 8, 8, uint8(c));
    for (int y = Y; y <= Y + 64; y += 8) draw_hline(X, y, 256, 1);
    for (int x = X; x <= X + 256; x += 8) draw_vline(x, Y, 65, 1);

    // The marks go on after the grid lines so that they cover them; when both colours are the same
    // cell, the right colour's mark, drawn last, is the one that shows.
    mark_cell(left_colour, 3);
    mark_cell(right_colour, 4);
    // From the swatches' top at Y - 12 down to the grid's last line at Y + 64: 77 rows.
    refresh_rect(X, Y - 12, 257, 77);
    show_pointer();
}

void toggle_editor_colours() {
    // Turning the editor colours on rebuilds them, so they take up any change to the game palette
    // made since they were last built.
    if (editor_colours) {
        editor_colours = 0;
    } else {
        make_editor_palette();
        editor_colours = 1;
    }
    set_palette();
}

int toggle_editor_colours(void*) {
    toggle_editor_colours();
    return 0;
}

namespace {
// The grid cell under the mouse, or -1 outside the grid.
int grid_cell_at_mouse() {
    const int dx = mouse_x - palette_state.grid_x, dy = mouse_y - palette_state.grid_y;
    // The 256 by 64 pixels inside the grid's outer lines; dx 100, dy 20 gives cell 2 * 32 + 12 =
    // 76.
    if (dx < 0 || dx >= 256 || dy < 0 || dy >= 64) return -1;
    return (dy / 8) * 32 + dx / 8;
}

// The surface pixel under the mouse, or -1 when the mouse is off the surface.
int screen_pixel_at_mouse() {
    const SCREEN* s = current_screen;
    if (!s || !s->pixels || mouse_x < 0 || mouse_y < 0 || mouse_x >= s->width || mouse_y >= s->height) return -1;
    return s->pixels[size_t(mouse_y) * size_t(s->width) + size_t(mouse_x)];
}

void take_picked_colour(uint8& colour, const char* text) {
    const int picked = screen_pixel_at_mouse();
    // Off the surface nothing changes and the pick state stays, so a later click can still take a
    // colour.
    if (picked < 0) return;
    colour = uint8(picked);
    draw_palette_grid();
    show_status(text);
    editor_state = palette_state.saved_state;
    wait_release();
}
}  // namespace

void palette_left_click() {
    const int cell = grid_cell_at_mouse();
    if (cell < 0) return;
    left_colour = uint8(cell);
    draw_palette_grid();
}

void palette_right_click() {
    const int cell = grid_cell_at_mouse();
    if (cell < 0) return;
    right_colour = uint8(cell);
    draw_palette_grid();
}

void set_view_colour() {
    view_colour = right_colour;
    print_objects();
}

void start_pick_colour() {
    // A pick already running is refused, since saving the pick state itself as saved_state would
    // leave no state to return to.
    if (anim_editor_active || editor_state == SCREEN_PICK_STATE) return;
    palette_state.saved_state = editor_state;
    editor_state = SCREEN_PICK_STATE;
    show_status(" Pick A Color !!");
}

void pick_left_from_screen() { take_picked_colour(left_colour, " New Left Color Selected "); }

void pick_right_from_screen() { take_picked_colour(right_colour, " New Right Color Selected "); }
