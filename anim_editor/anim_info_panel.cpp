// The "ANIM INFORMATION" panel and the " ANIM COMMANDS " box: what they show
// and what their clicks do.
#include "anim_editor/anim_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "anim_editor/name_lists.h"
#include "screen/anim_list.h"
#include "screen/screen.h"
#include "winsys/winsys.h"

namespace {

bool panel_open() { return anim_editor_active && current_screen && current_screen->pixels; }

bool valid_anim(sint32 anim) { return anim >= 0 && anim < anim_count && anim < MAX_ANIMS; }

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
sint16 to_int16(sint64 v) { return sint16(std::clamp<sint64>(v, INT16_MIN, INT16_MAX)); }

// The top two bits of b hold the environment, so they are masked off before indexing. An index at
// or past the list's capacity shows as an empty name.
const char* list_name(const NAME_LIST& list, sint16 b) {
    const int index = uint16(b) & NAME_INDEX_MASK;
    return index < NAME_LIST_CAPACITY ? list.names[index] : "";
}

struct LINE_WRITER {
    INFO_LINE* out;
    int capacity;
    int count = 0;
    // Lines past capacity are dropped silently, and vsnprintf cuts each text to fit INFO_LINE_TEXT
    // bytes including the terminator.
    void add(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5))) {
        if (count >= capacity) return;
        INFO_LINE& line = out[count++];
        line.x = sint16(x), line.y = sint16(y);
        va_list args;
        va_start(args, format);
        std::vsnprintf(line.text, sizeof line.text, format, args);
        va_end(args);
    }
};

void add_command(LINE_WRITER& w, const ANIM_COMMAND& c, int y) {
    enum { X = INFO_PANEL_X + 10 };
    switch (c.opcode) {
    case ANIM_CMD_MOVE_ORG: w.add(X, y, "Cmd: MOVE ORG X:%d Y:%d Z:%d", c.a, c.b, c.c); break;
    case ANIM_CMD_JMP_VEL: w.add(X, y, "Cmd: JMP VEL Up Vel:%d For Vel:%d", c.a, c.b); break;
    case ANIM_CMD_HANDS_FREE: w.add(X, y, "Cmd: HANDS NOW FREE No Variables!"); break;
    case ANIM_CMD_DEACTIVATE: w.add(X, y, "Cmd: DEACTIVATE     No Variables!"); break;
    case ANIM_CMD_SFX: w.add(X, y, "Cmd: SFX on FRM:%d %s", c.a, list_name(SOUND_NAMES, c.b)); break;
    case ANIM_CMD_FX: w.add(X, y, "Cmd: FX on FRM:%d %s", c.a, list_name(EFFECT_NAMES, c.b)); break;
    default: w.add(X, y, "Unknown Command!!!"); break;
    }
    if (c.opcode == ANIM_CMD_SFX || c.opcode == ANIM_CMD_FX) w.add(770, y, "%s", command_env_text(c));
}

// A name from a list of count entries; -1 for none.
int pick(const char* title, int count) {
    const int value = list_request(title, count);
    // Any reply outside 0 to count-1 gives -1, so the callers leave their field unchanged.
    return value >= 0 && value < count ? value : -1;
}

void pick_state(ANIM_COMMANDS& r) {
    clear_list();
    for (int s = 0; s < STATE_NAME_COUNT; s++) add_list_item(STATE_NAMES[s], s);
    const int value = pick("SET ANIM TYPE", STATE_NAME_COUNT);
    if (value >= 0) r.state = sint16(value);
}

void pick_end_anim(ANIM_COMMANDS& r) {
    clear_list();
    const sint32 count = std::min<sint32>(anim_count, MAX_ANIMS);
    for (sint32 a = 0; a < count; a++) add_list_item(anim_table[a].name, a);
    const int value = pick("SET JUMP TO ANIM", count);
    if (value >= 0) r.end_anim = sint16(value);
}

void velocity_row(bool forward, int dx, int step) {
    static void (*const steppers[2][2][2])() = {
        {{lateral_start_down, lateral_start_up}, {lateral_end_down, lateral_end_up}},
        {{forward_start_down, forward_start_up}, {forward_end_down, forward_end_up}},
    };
    // The table is indexed as row, half, then direction. For example, a left click in row 3 at dx
    // 90 gives step -1 and selects steppers[1][1][0], which is forward_end_down.
    steppers[forward][dx >= 80][step > 0]();
}

void panel_click(int buttons, int dx, int dy) {
    ANIM_COMMANDS* r = current_anim_commands();
    // The left button steps down and any other button steps up. In the command rows, left edits
    // and any other button deletes.
    const int step = (buttons & EVENT_LEFT) ? -1 : +1;
    // Rows are ten pixels high, so dy 25 is row 2, the end-jump row. Row 0 is the title and does
    // nothing.
    const int row = dy / 10;
    if (r) {
        if (row == 1) {
            wait_release();
            pick_state(*r);
        } else if (row == 2) {
            wait_release();
            // Left of dx 100 the row picks the target animation. Right of it, each click moves the
            // end frame by one, saturated to 16 bits, and normalise_end_jump below wraps it back
            // into range.
            if (dx < 100)
                pick_end_anim(*r);
            else
                r->end_frame = to_int16(sint64(r->end_frame) + step);
        } else if (row == 3 || row == 4) {
            // The velocity rows do not wait for release, because the steppers read mouse_buttons
            // themselves; holding both buttons asks for a typed value.
            velocity_row(row == 3, dx, step);
        } else if (row >= INFO_FIRST_COMMAND_ROW && row < INFO_FIRST_COMMAND_ROW + MAX_ANIM_COMMANDS) {
            wait_release();
            // Row 5 is command 0. edit_command and delete_command ignore an index past the current
            // count, so a click on an empty row does nothing.
            if (buttons & EVENT_LEFT)
                edit_command(row - INFO_FIRST_COMMAND_ROW, dx);
            else
                delete_command(row - INFO_FIRST_COMMAND_ROW);
        }
        // The command routines may have run a box that changed the animation.
        if ((r = current_anim_commands())) normalise_end_jump(*r);
    }
    draw_anim_info_panel();
    static const char stepping = 0;
    wait_held_repeat(&stepping, 4);
}

void box_click(int y) {
    static void (*const inserts[6])() = {insert_move_org, insert_jump_velocity, insert_hands_free,
                                         insert_deactivate, insert_sfx, insert_fx};
    wait_release();
    // Palette rows start at y 280 and are ten pixels each, matching draw_anim_commands_palette;
    // for example, y 305 is row 2, insert_hands_free. The division truncates toward zero, so y 275
    // would also give row 0, which is why the y >= 280 test is needed.
    const int row = (y - 280) / 10;
    if (y >= 280 && row < 6) inserts[row]();
}

}  // namespace

// The stored count is a signed 16-bit field, so it is clamped before any use as a loop bound or
// index: -3 gives 0, and a value above MAX_ANIM_COMMANDS gives MAX_ANIM_COMMANDS.
int command_entries(const ANIM_COMMANDS& r) { return std::clamp<int>(r.command_count, 0, MAX_ANIM_COMMANDS); }

const char* command_env_text(const ANIM_COMMAND& c) {
    // Shifting a 16-bit value by 14 leaves 0 to 3, so every index lands inside the table. The
    // pattern with both bits set shows as empty.
    static const char* const texts[4] = {"L&W", "L", "W", ""};
    return texts[uint16(c.b) >> ENV_SHIFT];
}

ANIM_COMMANDS* current_anim_commands() { return valid_anim(current_anim) ? &anim_commands[current_anim] : nullptr; }

// For a 10-frame target, -1 becomes 9, 10 becomes 0 and 4 stays 4. For a target with no frames,
// any end frame becomes 0, because frames - 1 is -1.
void normalise_end_jump(ANIM_COMMANDS& r) {
    if (!valid_anim(r.end_anim)) return;
    const sint64 frames = anim_table[r.end_anim].frame_count;
    sint64 frame = r.end_frame;
    if (frame < 0) frame = std::max<sint64>(frames - 1, 0);
    if (frame > frames - 1) frame = 0;
    r.end_frame = to_int16(frame);
}

int anim_info_lines(INFO_LINE* out, int capacity) {
    LINE_WRITER w{out, capacity};
    enum { X = INFO_PANEL_X + 2, Y = INFO_PANEL_Y + 2 };
    w.add(X, Y, "    ANIM INFORMATION");
    const ANIM_COMMANDS* r = current_anim_commands();
    if (!r) return w.count;
    // A state outside the name table shows as an empty name instead of indexing past STATE_NAMES.
    const bool named_state = r->state >= 0 && r->state < STATE_NAME_COUNT;
    w.add(X, Y + 10, "Anim Type: %s ", named_state ? STATE_NAMES[r->state] : "");
    w.add(X, Y + 20, "EndJump:%s", valid_anim(r->end_anim) ? anim_table[r->end_anim].name : "");
    w.add(X + 98, Y + 20, "at:%d", r->end_frame);
    w.add(X, Y + 30, "Fwd");
    // Velocities are stored in editor units and shown multiplied by scale_factor, with one decimal
    // place.
    w.add(X + 18, Y + 30, "Velocity:%.1f", r->forward_start * scale_factor);
    w.add(X + 94, Y + 30, "to:%.1f", r->forward_end * scale_factor);
    w.add(X, Y + 40, "Lat");
    w.add(X + 18, Y + 40, "Velocity:%.1f", r->lateral_start * scale_factor);
    w.add(X + 94, Y + 40, "to:%.1f", r->lateral_end * scale_factor);
    for (int i = 0; i < command_entries(*r); i++) {
        // Text starts two pixels into the panel, so command i sits at dy 52 + 10 * i, which is
        // panel_click's row INFO_FIRST_COMMAND_ROW + i.
        const int y = Y + 50 + 10 * i;
        w.add(X, y, "%d", i + 1);
        add_command(w, r->commands[i], y);
    }
    return w.count;
}

void draw_anim_info_panel() {
    if (!panel_open()) return;
    // Ten header texts plus at most three per command (number, command and environment) fit within
    // INFO_MAX_LINES.
    static INFO_LINE lines[INFO_MAX_LINES];
    fill_rect(INFO_PANEL_X, INFO_PANEL_Y, INFO_PANEL_WIDTH, INFO_PANEL_HEIGHT, 3);
    text_pen = 1;
    const int count = anim_info_lines(lines, INFO_MAX_LINES);
    for (int i = 0; i < count; i++) print_string(lines[i].text, lines[i].x, lines[i].y);
    refresh_rect(INFO_PANEL_X, INFO_PANEL_Y, INFO_PANEL_WIDTH, INFO_PANEL_HEIGHT);
}

void draw_anim_commands_palette() {
    if (!panel_open()) return;
    static const char* const rows[6] = {"Move Origin", "Jump Velocity", "Hands Now Free",
                                        "Deactivate",  "Sound FX",      "Effect"};
    fill_rect(COMMAND_BOX_X, COMMAND_BOX_Y, COMMAND_BOX_WIDTH, COMMAND_BOX_HEIGHT, 3);
    text_pen = 1;
    print_string(" ANIM COMMANDS ", 805, 266);
    for (int i = 0; i < 6; i++) print_string(rows[i], 805, 280 + 10 * i);
    refresh_rect(COMMAND_BOX_X, COMMAND_BOX_Y, COMMAND_BOX_WIDTH, COMMAND_BOX_HEIGHT);
}

void anim_info_click() {
    if (!panel_open()) return;
    // Both handlers of one pass come here; the second finds the buttons the
    // first one's box or wait left, and a released button does nothing.
    const int buttons = mouse_buttons & EVENT_BUTTONS;
    if (!buttons) return;
    const int x = mouse_x, y = mouse_y;
    const int dx = x - INFO_PANEL_X, dy = y - INFO_PANEL_Y;
    // The comparisons are strict, so a click exactly on the panel's left or top edge is ignored.
    if (dx > 0 && dx < INFO_PANEL_WIDTH && dy > 0 && dy < INFO_CLICK_HEIGHT) panel_click(buttons, dx, dy);
    // The panel and the command box do not overlap horizontally, so at most one of the two acts on
    // a click.
    if (x > COMMAND_BOX_X && x < COMMAND_BOX_X + COMMAND_BOX_WIDTH && y > COMMAND_BOX_Y &&
        y < COMMAND_BOX_Y + COMMAND_BOX_HEIGHT)
        box_click(y);
}
