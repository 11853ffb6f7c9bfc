/*
 * Resets the animation command table and the state name table: the name table is zeroed, slots 0
 * to 124 then read "Empty" and slot 125 "Undefined", and each animation's end_anim is set to its
 * own index. reset_anim_commands ends by resetting the names, so one call resets both tables.
 */
#include "editor/anim_commands.h"

#include <cstdio>
#include <cstring>

ANIM_COMMAND_TABLE anim_command_table;
STATE_NAME_TABLE state_name_table;

void reset_state_names() {
    std::memset(&state_name_table, 0, sizeof state_name_table);
    for (int i = 0; i < 125; i++) std::snprintf(STATE_NAMES[i], STATE_NAME_SIZE, "Empty");
    std::snprintf(STATE_NAMES[125], STATE_NAME_SIZE, "Undefined");
}

void reset_anim_commands() {
    for (int i = 0; i < MAX_ANIMS; i++) {
        anim_commands[i] = ANIM_COMMANDS{};
        anim_commands[i].end_anim = sint16(i);
    }
    reset_state_names();
}
