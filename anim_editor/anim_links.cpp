// Following links and end jumps while stepping and playing on the animation
// editor screen, and the ruler's frame cursor.
#include "anim_editor/anim_screen.h"

#include "model/anim_ranges.h"
#include "model/anim_commands.h"
#include "screen/anim_list.h"
#include "screen/layout_rows.h"
#include "screen/object_list.h"
#include "screen/shell.h"
#include "winsys/winsys.h"

namespace {
bool screen_open() { return current_screen && current_screen->pixels; }

// This is the ruler slider's callback, so moving the ruler redraws the link panel.
int redraw_links(void*) {
    draw_link_panel();
    return 0;
}

bool valid_anim(sint32 anim) { return anim >= 0 && anim < anim_count && anim < MAX_ANIMS; }

// Unless the link-following player runs, which redraws once at its end.
void redraw_after_follow() {
    if (playing_flag) return;
    draw_link_panel();
    draw_anim_list();
}

// The end jump of record r; false (nothing changed) when it names no animation.
bool take_end_jump(const ANIM_COMMANDS& r) {
    if (!valid_anim(r.end_anim)) return false;
    // Returns true even when the jump leads back to the same animation; follow_anim_links compares
    // the animation itself.
    current_anim = r.end_anim;
    current_frame = r.end_frame;
    return true;
}
}  // namespace

namespace {
ANIM_SCREEN start_anim_screen() {
    ANIM_SCREEN s{};
    s.ruler_slider = slider(810, 20, 120, 8, true, RULER_VISIBLE_FRAMES, RULER_VISIBLE_FRAMES, 0, redraw_links);
    GADGET& follow = s.follow_toggle;
    follow.flags = GADGET_IMAGE | GADGET_TOGGLE;
    follow.left = 480, follow.top = 642, follow.width = 18, follow.height = 17;
    return s;
}
}  // namespace

ANIM_SCREEN anim_screen = start_anim_screen();

void reset_anim_screen() {
    anim_screen = start_anim_screen();
    object_list.anim_list_slider = start_anim_list_slider();
    jump_flag = 0;
}

void flip_follow_toggle() { toggle_image_button(&anim_screen.follow_toggle); }

void follow_anim_links() {
    if (!anim_editor_active || !valid_anim(current_anim)) return;
    // This is a copy, so the end jump below still uses the record of the animation being left even
    // after current_anim has changed.
    const ANIM_COMMANDS r = anim_commands[current_anim];
    if (follow_toggle_on()) {
        jump_flag = 0;
        const ANIM_RANGE* row = nullptr;
        if (selected_link_row >= 0 && selected_link_row < ANIM_RANGE_ROWS)
            row = &anim_ranges[current_anim].rows[selected_link_row];
        // The selected row applies only when the current frame lies within its start to end range
        // and its target is valid. For example, a row covering 10 to 14 with the frame at 12 jumps
        // to target_frame of the target.
        if (row && !range_empty(*row) && row->start <= current_frame && current_frame <= row->end &&
            valid_anim(range_target(*row))) {
            current_anim = range_target(*row);
            current_frame = row->target_frame;
            jump_flag = 1;
            // The toggle was on, so flipping it turns following off after a single jump.
            flip_follow_toggle();
            redraw_after_follow();
        } else if (current_frame == anim_table[current_anim].frame_count) {
            const sint32 from = current_anim;
            // jump_flag is set only when the end jump leads to a different animation; an end jump
            // to the same animation just moves the frame.
            if (take_end_jump(r) && current_anim != from) {
                jump_flag = 1;
                flip_follow_toggle();
            }
            redraw_after_follow();
        } else {
            return;
        }
    }
    // When following is off, or just after a link jump has set the flag, reaching the end takes
    // the end jump of the record copied at the start.
    if (jump_flag && valid_anim(current_anim) && current_frame == anim_table[current_anim].frame_count) {
        take_end_jump(r);
        redraw_after_follow();
    }
}

namespace {
void invert_column(int c) {
    const int x = RULER_X + RULER_COLUMN * c;
    invert_rect(x, RULER_Y, RULER_COLUMN, RULER_HEIGHT);
    refresh_rect(x, RULER_Y, RULER_COLUMN, RULER_HEIGHT);
}
}  // namespace

void xor_frame_cursor() {
    if (!anim_editor_active || playing_flag || !screen_open()) return;
    const sint64 c = sint64(current_frame) - ruler_first_frame();
    if (c < 0 || c >= RULER_VISIBLE_FRAMES) return;
    invert_column(int(c));
    // The record is a toggle: inverting the column it already names means no column is marked any
    // more. A frame outside the visible columns leaves both the picture and the record untouched.
    anim_screen.cursor_column = anim_screen.cursor_column == c ? -1 : sint32(c);
}

void place_frame_cursor() {
    if (!anim_editor_active || playing_flag || !screen_open()) return;
    if (anim_screen.cursor_column >= 0 && anim_screen.cursor_column < RULER_VISIBLE_FRAMES)
        invert_column(anim_screen.cursor_column);
    anim_screen.cursor_column = -1;
    xor_frame_cursor();
}

void forget_frame_cursor() { anim_screen.cursor_column = -1; }

void draw_anim_editor_panels() {
    if (!anim_editor_active) return;
    const sint32 frames = valid_anim(current_anim) ? anim_table[current_anim].frame_count : 0;
    // The total rounds up past the next multiple of five: 12 frames give 15, and 15 frames give
    // 20. It is never less than RULER_VISIBLE_FRAMES.
    sint64 total = (sint64(frames > 0 ? frames : 0) / 5 + 1) * 5;
    if (total < RULER_VISIBLE_FRAMES) total = RULER_VISIBLE_FRAMES;
    GADGET& ruler = anim_screen.ruler_slider;
    ruler.total = sint32(total);
    ruler.visible = RULER_VISIBLE_FRAMES;
    // Resetting slider_top means every call shows the ruler starting from frame 0.
    ruler.slider_top = 0;
    if (screen_open()) draw_slider(&ruler);
    draw_link_panel();
    draw_anim_info_panel();
    draw_anim_commands_palette();
}
