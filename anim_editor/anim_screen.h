// State of the animation editor screen that the list, stepping and the
// players share with it: the link row being followed, the follow toggle and
// the frame ruler. The jump flag and the screen's list slider are kept by the
// playback and the lists. Everything here does nothing while that screen is
// closed.
#pragma once

#include "platform/platform.h"
#include "winsys/gadgets.h"

enum { RULER_VISIBLE_FRAMES = 30, RULER_X = 808, RULER_Y = 40, RULER_HEIGHT = 200, RULER_COLUMN = 4 };

struct ANIM_SCREEN {
    sint32 selected_link_row = 0;  // row 0 to 49 of the current animation
    GADGET ruler_slider;           // first frame shown on the ruler
    GADGET follow_toggle;          // selected: stepping and playing follow links
    sint32 cursor_column = -1;     // ruler column shown inverted, -1 none
};
extern ANIM_SCREEN anim_screen;
// Program-start state: row 0, toggle off, sliders at their places and empty,
// the jump flag clear.
void reset_anim_screen();

inline sint32& selected_link_row = anim_screen.selected_link_row;

inline bool follow_toggle_on() { return (anim_screen.follow_toggle.flags & GADGET_SELECTED) != 0; }
inline sint32 ruler_first_frame() { return anim_screen.ruler_slider.slider_top; }
// Flips the toggle's selected bit and shows it when the screen is open.
void flip_follow_toggle();

// Follows the selected link row, or the end jump past the last frame
// (stepping and the link-following player).
void follow_anim_links();
// Inverts the ruler column of the current frame; twice restores the picture.
void xor_frame_cursor();
// Takes the cursor off the column it is shown in (if any) and shows it at the
// current frame: after a step exactly one column is inverted, whatever a
// link panel redraw on the way did.
void place_frame_cursor();
// The ruler was painted afresh: no column is inverted.
void forget_frame_cursor();
// Ruler reset, link panel, information panel and command box.
void draw_anim_editor_panels();
// Runs the forward velocity steppers while numpad + or minus is held.
void poll_velocity_keys();

// The screen's panels and velocity steppers.
void draw_link_panel();
void draw_anim_info_panel();
void draw_anim_commands_palette();
void raise_velocities();
void lower_velocities();
