// Game data of each animation slot besides its frames: end jump, state,
// velocities and timed commands. Indexed like the animation slots.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "model/object_model.h"

enum {
    MAX_ANIM_COMMANDS = 11,
    ANIM_COMMANDS_DISK_SIZE = 232
};

enum {
    ANIM_CMD_MOVE_ORG = 1,
    ANIM_CMD_JMP_VEL = 2,
    ANIM_CMD_HANDS_FREE = 3,
    ANIM_CMD_DEACTIVATE = 4,
    ANIM_CMD_SFX = 5,
    ANIM_CMD_FX = 6
};

struct ANIM_COMMAND {
    sint16 opcode;
    sint16 a, b, c;
    uint8 unused[8];
};

struct ANIM_COMMANDS {
    sint16 reserved;
    sint16 end_anim;        // animation that follows the last frame
    sint16 end_frame;
    sint16 state;           // index into the state names, 0 to 127
    double forward_start;   // editor units per frame
    double forward_end;
    double lateral_start;
    double lateral_end;
    sint16 command_count;   // 0 to 11
    ANIM_COMMAND commands[MAX_ANIM_COMMANDS];
    uint8 reserved_tail[14];
};

// The record's fields lie where its disk form has them.
static_assert(sizeof(ANIM_COMMAND) == 16, "ANIM_COMMAND is 16 bytes");
static_assert(offsetof(ANIM_COMMANDS, forward_start) == 8, "velocities at 8");
static_assert(offsetof(ANIM_COMMANDS, command_count) == 40, "command count at 40");
static_assert(offsetof(ANIM_COMMANDS, commands) == 42, "commands at 42");
static_assert(offsetof(ANIM_COMMANDS, reserved_tail) == 218, "reserved tail at 218");
static_assert(sizeof(ANIM_COMMANDS) == ANIM_COMMANDS_DISK_SIZE, "ANIM_COMMANDS is 232 bytes");

struct ANIM_COMMAND_TABLE {
    ANIM_COMMANDS records[MAX_ANIMS];
};
extern ANIM_COMMAND_TABLE anim_command_table;
inline ANIM_COMMANDS (&anim_commands)[MAX_ANIMS] = anim_command_table.records;

// Program-start state: all zero, each end jump to its own animation; the
// state names as a new project has them.
void reset_anim_commands();

// The names of the 128 states an animation or a link row can stand for.
enum { STATE_NAME_COUNT = 128, STATE_NAME_SIZE = 16, STATE_NAMES_DISK_SIZE = 2048 };

struct STATE_NAME_TABLE {
    char names[STATE_NAME_COUNT][STATE_NAME_SIZE];  // each zero-terminated, at most 15 characters
};
static_assert(sizeof(STATE_NAME_TABLE) == STATE_NAMES_DISK_SIZE, "STATE_NAMES is 2048 bytes");
extern STATE_NAME_TABLE state_name_table;
inline char (&STATE_NAMES)[STATE_NAME_COUNT][STATE_NAME_SIZE] = state_name_table.names;

// Entries 0 to 124 "Empty", 125 "Undefined", 126 and 127 empty.
void reset_state_names();
