#include "editor/anim_commands.h"

ANIM_COMMAND_TABLE anim_command_table;

void reset_anim_commands() {
    for (int i = 0; i < MAX_ANIMS; i++) {
        anim_commands[i] = ANIM_COMMANDS{};
        anim_commands[i].end_anim = sint16(i);
    }
}
