// The game palette, the editor palette with its five fixed colours, the
// artist's colours and the palette grid.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "render3d/render3d.h"

struct PALETTE_STATE {
    uint8 editor_palette[PALETTE_BYTES] = {};
    sint32 editor_colours = 0;      // 1: the screen shows editor_palette
    uint8 left_colour = 1;
    uint8 right_colour = 2;
    sint32 saved_state = 0;         // editor state to return to after a screen pick
    sint32 grid_x = 1024 - 352;     // palette grid origin (set by the layout)
    sint32 grid_y = 670;
};
extern PALETTE_STATE palette_state;
void reset_palette_state();

// The renderer reads the game palette from its own view of it.
inline uint8 (&game_palette)[PALETTE_BYTES] = palette_view.rgb;
inline uint8 (&editor_palette)[PALETTE_BYTES] = palette_state.editor_palette;
inline sint32& editor_colours = palette_state.editor_colours;
inline uint8& left_colour = palette_state.left_colour;
inline uint8& right_colour = palette_state.right_colour;

void init_palette();
void make_editor_palette();
void set_palette();
void draw_palette_grid();
// "COLOR": the screen between the editor palette and the game palette.
void toggle_editor_colours();
int toggle_editor_colours(void* arg);
// Grid clicks: the cell under the mouse becomes the left or right colour.
void palette_left_click();
void palette_right_click();
// Key O: the 3D view's background becomes the right colour.
void set_view_colour();
// Key P: state 13, in which a click takes the colour of the pixel under the mouse.
void start_pick_colour();
void pick_left_from_screen();
void pick_right_from_screen();

enum { SCREEN_PICK_STATE = 13 };

// Palette files: a PCX image's palette, or a raw file of 768 6-bit values.
enum { PALETTE_REFUSED = 0, PALETTE_FROM_PCX = 1, PALETTE_RAW = 2 };
struct IMAGE_REFUSAL;
// The overlay's choice for a file's bytes: the palette, or 0 and why.
int read_palette_file(const uint8* bytes, size_t size, uint8 palette[PALETTE_BYTES], IMAGE_REFUSAL& why);
// LOAD "PALETTE" and OTHER "SAVE RAW PALETTE".
int overlay_palette(void* arg);
int save_palette_raw(void* arg);
