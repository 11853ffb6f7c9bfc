/*
 * Holds each animation slot's command record and the state-name table, and puts both back to
 * program-start values: every record zeroed with its end jump naming its own slot, and the names
 * refilled.
 */
#include "model/anim_commands.h"

#include <cstdio>
#include <cstring>

ANIM_COMMAND_TABLE anim_command_table;

static STATE_NAME_TABLE start_state_names() {
    STATE_NAME_TABLE t;
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < 125; i++) std::snprintf(t.names[i], STATE_NAME_SIZE, "Empty");
    std::snprintf(t.names[125], STATE_NAME_SIZE, "Undefined");
    return t;
}

// The program starts with the names a new project has.
STATE_NAME_TABLE state_name_table = start_state_names();

void reset_state_names() { state_name_table = start_state_names(); }

void reset_anim_commands() {
    for (int i = 0; i < MAX_ANIMS; i++) {
        anim_commands[i] = ANIM_COMMANDS{};
        // The end jump names the slot's own animation, so after its last frame an animation
        // follows itself until edited.
        anim_commands[i].end_anim = sint16(i);
    }
    reset_state_names();
}
