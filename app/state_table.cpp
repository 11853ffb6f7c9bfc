// The click table: the handlers of held buttons per editor state.
#include "screen/object_list.h"
#include "app/app.h"
#include "screen/palette.h"
#include "mesh_tools/face_commands.h"
#include "mesh_tools/quadify.h"
#include "textures/textures.h"

// Only the states 0, 4, 6, 7, 9, 13 and 17 are ever entered; the rest stay
// empty. Rows still on the placeholder name the commands that replace it.
STATE_HANDLERS state_table[STATE_TABLE_ROWS] = {
    {view_left_click, view_right_click},     // 0
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {pick_first_poly, pick_second_poly},    // 4
    {nullptr, nullptr},
    {texture_state_lmb, rotate_face_texture},      // 6
    {texture_state_click, texture_state_click},  // 7
    {nullptr, nullptr},
    {texture_paint_click, texture_paint_click},  // 9
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {pick_left_from_screen, pick_right_from_screen},  // 13
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {show_face_type, show_face_type_r},      // 17
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

const STATE_HANDLERS* state_row(sint32 state) {
    if (state < 0 || state >= STATE_TABLE_ROWS) return nullptr;
    return &state_table[state];
}
