// Inserting, editing and deleting the timed commands of the current
// animation.
#include <algorithm>

#include "anim_editor/anim_info.h"
#include "anim_editor/name_lists.h"
#include "screen/screen.h"
#include "winsys/winsys.h"

namespace {

sint16 to_int16(sint64 v) { return sint16(std::clamp<sint64>(v, INT16_MIN, INT16_MAX)); }

// Asks after a prompt on the status line; false on Cancel.
bool ask_operand(const char* prompt, sint16& value) {
    show_status(prompt);
    const bool entered = ask_number();
    show_status("");  // the prompt is answered
    if (!entered) return false;
    value = to_int16(entered_number);
    return true;
}

bool ask_move_org(ANIM_COMMAND& c) {
    sint16 x, y, z;
    if (!ask_operand(" Enter X Value....", x) || !ask_operand(" Enter Y Value....", y) ||
        !ask_operand(" Enter Z Value....", z))
        return false;
    c.a = x, c.b = y, c.c = z;
    return true;
}

bool ask_jump_velocity(ANIM_COMMAND& c) {
    sint16 up, forward;
    if (!ask_operand(" Enter Jump Velocity...", up) || !ask_operand(" Enter Forward Velocity...", forward))
        return false;
    c.a = up, c.b = forward;
    return true;
}

// A sound or effect from its list: frame = the current frame, environment
// "L&W". False on Cancel, and always for an empty list.
bool pick_name(const char* title, const NAME_LIST& list, ANIM_COMMAND& c) {
    const int count = std::clamp<int>(list.count, 0, NAME_LIST_CAPACITY);
    clear_list();
    for (int i = 0; i < count; i++) add_list_item(list.names[i], i);
    const int value = list_request(title, count);
    if (value < 0 || value >= count) return false;
    c.a = to_int16(current_frame);
    c.b = sint16(value & NAME_INDEX_MASK);
    return true;
}

bool pick_sound(ANIM_COMMAND& c) { return pick_name("SELECT SOUND", SOUND_NAMES, c); }
bool pick_effect(ANIM_COMMAND& c) { return pick_name("SELECT EFFECT", EFFECT_NAMES, c); }

bool ask_hands_free(ANIM_COMMAND&) { return system_request("Insert HANDS NOW FREE Command ? ", 0, 0, 15) == 1; }
bool ask_deactivate(ANIM_COMMAND&) { return system_request("Insert DEACTIVATE Command ? ", 0, 0, 15) == 1; }

// The entry past the last one gets the answers; the count grows only when
// they were all given. Operands a question does not ask keep what the
// entry held.
void insert_command(sint16 opcode, bool (*ask)(ANIM_COMMAND&)) {
    ANIM_COMMANDS* r = current_anim_commands();
    if (!r || r->command_count >= MAX_ANIM_COMMANDS) return;
    const int at = command_entries(*r);
    ANIM_COMMAND c = r->commands[at];
    if (!ask(c)) return;
    c.opcode = opcode;
    r = current_anim_commands();
    if (!r) return;
    r->commands[at] = c;
    r->command_count = sint16(at + 1);
    draw_anim_info_panel();
}

sint16 next_env(sint16 b) {
    // "L&W" -> "L" -> "W" -> "L&W"; the value no command is given goes to "L&W".
    const int env = uint16(b) >> ENV_SHIFT;
    const int next = env == ENV_LAND_WATER ? ENV_LAND : env == ENV_LAND ? ENV_WATER : ENV_LAND_WATER;
    return sint16(uint16((uint16(b) & NAME_INDEX_MASK) | (next << ENV_SHIFT)));
}

}  // namespace

void insert_move_org() { insert_command(ANIM_CMD_MOVE_ORG, ask_move_org); }
void insert_jump_velocity() { insert_command(ANIM_CMD_JMP_VEL, ask_jump_velocity); }
void insert_hands_free() { insert_command(ANIM_CMD_HANDS_FREE, ask_hands_free); }
void insert_deactivate() { insert_command(ANIM_CMD_DEACTIVATE, ask_deactivate); }
void insert_sfx() { insert_command(ANIM_CMD_SFX, pick_sound); }
void insert_fx() { insert_command(ANIM_CMD_FX, pick_effect); }

void edit_command(int i, int dx) {
    ANIM_COMMANDS* r = current_anim_commands();
    if (!r || i < 0 || i >= command_entries(*r)) return;
    ANIM_COMMAND c = r->commands[i];
    bool changed = false;
    switch (c.opcode) {
    case ANIM_CMD_MOVE_ORG: changed = ask_move_org(c); break;
    case ANIM_CMD_JMP_VEL: changed = ask_jump_velocity(c); break;
    case ANIM_CMD_SFX:
    case ANIM_CMD_FX:
        if (dx > INFO_ENV_DX) {
            c.b = next_env(c.b);
            changed = true;
        } else {
            changed = c.opcode == ANIM_CMD_SFX ? pick_sound(c) : pick_effect(c);
        }
        break;
    default: break;
    }
    if (changed && (r = current_anim_commands()) && i < command_entries(*r)) r->commands[i] = c;
}

void delete_command(int i) {
    ANIM_COMMANDS* r = current_anim_commands();
    if (!r || i < 0 || i >= command_entries(*r)) return;
    if (system_request("Delete This Command ?", 0, 0, 15) != 1) return;
    if (!(r = current_anim_commands())) return;
    const int count = command_entries(*r);
    if (i >= count) return;
    std::copy(r->commands + i + 1, r->commands + count, r->commands + i);
    r->command_count = sint16(count - 1);
}
