// The link panel of the animation editor screen: the current animation's
// link rows with their state, target, target frame and range on a frame
// ruler, and the commands that edit them.
#pragma once

#include "platform/platform.h"
#include "winsys/gadgets.h"
#include "model/anim_ranges.h"
#include "anim_editor/anim_editor_clicks.h"

enum {
    LINK_PANEL_X = 684,
    LINK_ROWS_TOP = 40,          // row i at 40 + 10 i
    LINK_ROW_HEIGHT = 10,
    LINK_VISIBLE_ROWS = 20,
    LINK_ROW_WIDTH = 249,
    LINK_STATE_WIDTH = 37,       // x offsets from the panel's left
    LINK_TARGET_LEFT = 40,
    LINK_TARGET_RIGHT = 102,
    LINK_FRAME_LEFT = 104,
    LINK_FRAME_RIGHT = 119,
    LINK_RULER_LEFT = 124,
    LINK_RULER_RIGHT = 243
};

struct LINK_PANEL {
    GADGET row_slider;  // first visible row: total 50, visible 20
};
extern LINK_PANEL link_panel;
void reset_link_panel();

inline sint32 first_visible_link_row() { return link_panel.row_slider.slider_top; }

// Orders a range and keeps it inside an animation of frame_count frames:
// start == end widens it by one, start > end swaps, then start at most
// frame_count - 1 and end at most frame_count.
void normalise_link_range(ANIM_RANGE& row, sint32 frame_count);

// Visible row i (0 to 19): redrawn with the frame cursor taken off around it.
void draw_link_row(int i);
// draw_link_panel: anim_screen.h

// The clicks (select_link_row and the others): anim_editor_clicks.h.

// Arrows and ANIM STUFF entries.
void scroll_links_up();
void scroll_links_down();
void scroll_ruler_left();
void scroll_ruler_right();
void tidy_links();
void clear_anim_links();
void toggle_link_lock();
int scroll_links_up(void* arg);
int scroll_links_down(void* arg);
int scroll_ruler_left(void* arg);
int scroll_ruler_right(void* arg);
int tidy_links(void* arg);
int clear_anim_links(void* arg);
int toggle_link_lock(void* arg);
int redraw_link_panel(void* arg);
