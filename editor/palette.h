// The game palette, the editor palette with its five fixed colours, the
// artist's colours and the palette grid.
#pragma once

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
// Choose the left or right colour from the grid.
void palette_left_click();
void palette_right_click();
