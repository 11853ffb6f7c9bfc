// The animation page of the list panel and its clicks.
#include "screen/anim_list.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "model/anim_pose.h"
#include "screen/object_list.h"
#include "model/object_model.h"
#include "screen/screen_layout.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "winsys/winsys.h"

ANIM_PLAYBACK anim_playback;
ANIM_SCREEN_HOOKS anim_screen_hooks;

void reset_anim_playback() { anim_playback = ANIM_PLAYBACK{}; }

// fmod keeps the sign, and the mask wraps into 0 to 2*spacing-1 when spacing is a power of two.
// Example: scroll 37.5 with spacing 8 gives 37 & 15 = 5, and -3 gives 13.
sint32 floor_grid_offset(double scroll, sint32 spacing) {
    double wrapped = std::fmod(scroll, double(FLOOR_SCROLL_PERIOD));
    if (!std::isfinite(wrapped)) wrapped = 0.0;
    return sint32(wrapped) & (2 * spacing - 1);
}

namespace {
void run(void (*hook)()) {
    if (hook) hook();
}

enum {
    LIST_ROW_HEIGHT = 9, LIST_FIRST_ROW = 20, LIST_CLICK_HEIGHT = 450,
    NAME_COLUMN_END = 100,  // the name column: dx below this
    STEP_COLUMN = 106,      // the step column: dx from this on
    MAX_INTERP_STEP = 4
};

bool list_on_screen() { return display_mode == DISPLAY_HIRES && current_screen; }

// The slider's top row, never negative.
sint32 first_listed() { return std::max<sint32>(shown_list_slider().slider_top, 0); }

// The slot under the pointer and the pointer's column offset; false outside
// the list, on the header, or past the slots.
bool clicked_slot(sint32& slot, int& dx) {
    if (list_mode != LIST_ANIMATIONS) return false;
    dx = mouse_x - object_list.x;
    const int dy = mouse_y - object_list.y - LIST_FIRST_ROW;
    if (dx < 0 || dx > object_list.width || dy < 0 || dy > LIST_CLICK_HEIGHT) return false;
    // Example: dy = 40 is row 4, and with the list starting at 10 that gives slot 14. The slot may
    // be unused, so callers check.
    const sint64 s = dy / LIST_ROW_HEIGHT + sint64(first_listed());
    if (s < 0 || s >= MAX_ANIMS) return false;
    slot = sint32(s);
    return true;
}

// Used slots are the first anim count ones; a used flag past them (from a
// file) is not an animation.
bool slot_in_use(sint32 slot) { return slot >= 0 && slot < anim_count && anim_table[slot].used; }

void end_click() {
    draw_anim_list();
    wait_release();
}
}  // namespace

void draw_anim_list() {
    list_mode = LIST_ANIMATIONS;
    if (list_on_screen()) {
        const int x = object_list.x, y = object_list.y;
        const sint32 first = first_listed();
        // Drawing stops at the first of anim_count, MAX_ANIMS and one screen of rows past first.
        const sint32 last = std::min<sint32>(std::min<sint32>(anim_count, MAX_ANIMS),
                                             sint32(std::min<sint64>(sint64(first) + LIST_DRAWN_ROWS, MAX_ANIMS)));
        hide_pointer();
        fill_rect(x, y, object_list.width, object_list.height, 3);
        text_pen = 1;
        print_fmt(x + 2, y + 1, "     ANIMATIONS");
        print_fmt(x + 6, y + 10, "No.");
        print_fmt(x + 29, y + 10, "Name");
        print_fmt(x + 100, y + 10, "Frms");
        print_fmt(x + 125, y + 10, "I");
        for (sint32 slot = first; slot < last; slot++) {
            const EDIT_ANIM& anim = anim_table[slot];
            if (!anim.used) continue;
            const int row_y = y + LIST_FIRST_ROW + LIST_ROW_HEIGHT * (slot - first);
            // Each column is cut at the next one.
            char number[16];
            std::snprintf(number, sizeof number, "%d:", slot);
            print_cut(number, x + 6, row_y, 22);
            print_cut(anim.name, x + 29, row_y, 70);
            std::snprintf(number, sizeof number, "%d", anim.frame_count);
            print_cut(number, x + 100, row_y, 24);
            if (slot == current_anim) print_fmt(x + 1, row_y - 1, ">");
            // The maximum step is shown as "-".
            if (anim.interp_step == MAX_INTERP_STEP)
                print_fmt(x + 125, row_y, "-");
            else
                print_fmt(x + 125, row_y, "%d", anim.interp_step);
        }
        refresh_rect(x, y, object_list.width, object_list.height);
        show_pointer();
    }
    // Hooks, the frame pose and the object list update even when the list itself is not on screen.
    run(anim_screen_hooks.draw_panels);
    apply_anim_frame();
    print_objects();
}

void reset_anim_list() {
    GADGET* sliders[2] = {&main_list_slider(), &object_list.anim_list_slider};
    for (GADGET* slider : sliders) {
        slider->visible = LIST_VISIBLE_ROWS;
        // The total never drops below 1, so an empty list still has a slider.
        slider->total = anim_count > 0 ? anim_count : 1;
        // A current animation from a file may name no slot: list from the top.
        slider->slider_top = anim_count > 0 && current_anim_valid() ? current_anim : 0;
    }
    list_mode = LIST_ANIMATIONS;
    if (list_on_screen()) draw_slider(&shown_list_slider());
    draw_anim_list();
}

void anim_list_left_click() {
    sint32 slot;
    int dx;
    if (!clicked_slot(slot, dx)) return;
    if (dx < NAME_COLUMN_END) {
        // The cursor is XORed off, the animation changes with its frame reset to 0, and the cursor
        // is XORed back on.
        if (slot_in_use(slot) && slot != current_anim) {
            run(anim_screen_hooks.xor_cursor);
            current_anim = slot;
            current_frame = 0;
            run(anim_screen_hooks.xor_cursor);
        }
    } else if (dx < STEP_COLUMN) {
        // A click in the gap between the name and step columns does nothing and skips the redraw.
        return;
    } else {
        // Left clicks lower the step to no less than 0 and right clicks raise it to no more than
        // MAX_INTERP_STEP. The step changes on any slot under the pointer, used or not.
        sint16& step = anim_table[slot].interp_step;
        if (step > 0) step--;
    }
    end_click();
}

void anim_list_right_click() {
    sint32 slot;
    int dx;
    if (!clicked_slot(slot, dx)) return;
    if (dx < NAME_COLUMN_END) {
        if (slot_in_use(slot)) {
            run(anim_screen_hooks.xor_cursor);
            const sint32 last = anim_table[slot].frame_count - 1;
            // The current frame is kept if it exists in the newly chosen animation. Otherwise it
            // drops to that animation's last frame before playing.
            if (last >= 0 && current_frame > last) current_frame = last;
            current_anim = slot;
            run(anim_screen_hooks.xor_cursor);
            play_anim();
        }
    } else if (dx < STEP_COLUMN) {
        return;
    } else {
        sint16& step = anim_table[slot].interp_step;
        if (step < MAX_INTERP_STEP) step++;
    }
    end_click();
}
