// Clicks of the animation editor screen's panels, run by the 3D view's click
// handlers while that screen is open. Each tests its own rectangle.
#pragma once

void select_link_row();
void set_range_start();
void prev_link_frame();
void link_panel_rclick();
void set_range_end();
void next_link_frame();
void anim_info_click();
