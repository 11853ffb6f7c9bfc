/*
 * Connects the animation editor to the shared screen code. hook_anim_editor_into_screen stores
 * function pointers in view_interp_drawer, anim_screen_hooks and view_click_tails, so the common
 * screen calls this editor's drawing, cursor, link-following and velocity routines, and sends
 * 3D-view clicks through the two chains below.
 */
#include "anim_editor/anim_editor.h"

#include "screen/anim_list.h"
#include "screen/object_list.h"
#include "screen/view3d.h"

namespace {
// The view's clicks on this screen: its panels, each testing its own rectangle.
void anim_view_left_click() {
    select_link_row();
    set_range_start();
    prev_link_frame();
    // anim_info_click runs from both chains and reads mouse_buttons itself to tell a left click
    // from a right one.
    anim_info_click();
}

void anim_view_right_click() {
    link_panel_rclick();
    set_range_end();
    next_link_frame();
    anim_info_click();
}
}  // namespace

void hook_anim_editor_into_screen() {
    view_interp_drawer = draw_interpolated;
    ANIM_SCREEN_HOOKS& h = anim_screen_hooks;
    h.draw_panels = draw_anim_editor_panels;
    h.xor_cursor = xor_frame_cursor;
    h.place_cursor = place_frame_cursor;
    h.draw_links = draw_link_panel;
    h.poll_velocities = poll_velocity_keys;
    h.follow_links = follow_anim_links;
    h.flip_follow = flip_follow_toggle;
    h.follow_on = follow_toggle_on;
    view_click_tails.anim_left = anim_view_left_click;
    view_click_tails.anim_right = anim_view_right_click;
}
