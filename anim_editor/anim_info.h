// The animation information panel and the ANIM COMMANDS box of the
// animation editor screen: each animation's state, end jump, velocities and
// timed commands, and the commands that edit them. Also the state renaming
// and the shift of every animation's root.
#pragma once

#include "platform/platform.h"
#include "model/anim_commands.h"
#include "anim_editor/anim_editor_clicks.h"
#include "anim_editor/anim_screen.h"

enum {
    INFO_PANEL_X = 562, INFO_PANEL_Y = 536, INFO_PANEL_WIDTH = 228, INFO_PANEL_HEIGHT = 180,
    INFO_CLICK_HEIGHT = 200,      // clicks reach 20 pixels below the fill
    INFO_FIRST_COMMAND_ROW = 5,   // panel rows 5 to 15 are commands 0 to 10
    INFO_ENV_DX = 208,            // edit clicks right of this cycle the environment
    COMMAND_BOX_X = 800, COMMAND_BOX_Y = 260, COMMAND_BOX_WIDTH = 100, COMMAND_BOX_HEIGHT = 180,
    INFO_LINE_TEXT = 320,
    INFO_MAX_LINES = 12 + 3 * MAX_ANIM_COMMANDS
};

// Environment of an SFX or FX command: bits 14 and 15 of b.
enum { ENV_LAND_WATER = 0, ENV_LAND = 1, ENV_WATER = 2, ENV_SHIFT = 14, NAME_INDEX_MASK = 0x3FFF };

// One text of the information panel at its screen position.
struct INFO_LINE {
    sint16 x, y;
    char text[INFO_LINE_TEXT];
};

// The commands a record really holds: its count kept to 0 .. 11.
int command_entries(const ANIM_COMMANDS& r);
// "L&W", "L", "W", or "" for the value no command is given.
const char* command_env_text(const ANIM_COMMAND& c);
// The panel's texts for the current animation, in drawing order; the number
// written. Without a current animation only the title.
int anim_info_lines(INFO_LINE* out, int capacity);
// The record the panel shows and edits; null without a current animation.
ANIM_COMMANDS* current_anim_commands();
// Below 0 the end-jump frame becomes the target's last frame, past it 0; a
// target outside the animations is left alone.
void normalise_end_jump(ANIM_COMMANDS& r);

// draw_anim_info_panel, draw_anim_commands_palette: anim_screen.h;
// anim_info_click: anim_editor_clicks.h.

// Append one command to the current animation (nothing when 11 are there).
void insert_move_org();
void insert_jump_velocity();
void insert_hands_free();
void insert_deactivate();
void insert_sfx();
void insert_fx();
// Command i of the current animation; dx is the click's x from the panel's left.
void edit_command(int i, int dx);
void delete_command(int i);

// One shown unit up or down; with both buttons held, a typed value.
void forward_start_up();
void forward_start_down();
void forward_end_up();
void forward_end_down();
void lateral_start_up();
void lateral_start_down();
void lateral_end_up();
void lateral_end_down();
// raise_velocities, lower_velocities, poll_velocity_keys: anim_screen.h.

// ANIM STUFF "SET TYPE": picks a state and edits its name.
void rename_anim_type();
int rename_anim_type(void* arg);

// MISC "MOVE ORG X/Y/Z": a typed amount of editor units added to the root of
// every frame of every animation, then the current frame posed again.
void offset_anims_x();
void offset_anims_y();
void offset_anims_z();
int offset_anims_x(void* arg);
int offset_anims_y(void* arg);
int offset_anims_z(void* arg);
