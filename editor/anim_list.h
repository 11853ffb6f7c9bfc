// The animation list and playback: the state the 3D view reads, and the
// list routines the list panel and the view clicks call.
#pragma once

#include "platform/platform.h"

struct ANIM_PLAYBACK {
    uint8 playing_flag = 0;        // set while the link-following player runs
    double floor_scroll_x = 0.0;   // accumulated preview travel
    double floor_scroll_z = 0.0;
    uint32 preview_direction = 0;  // 0 forward, 1 right, 2 back, 3 left
};
extern ANIM_PLAYBACK anim_playback;
void reset_anim_playback();

inline uint8& playing_flag = anim_playback.playing_flag;
inline double& floor_scroll_x = anim_playback.floor_scroll_x;
inline double& floor_scroll_z = anim_playback.floor_scroll_z;

void anim_list_left_click();
void anim_list_right_click();
void draw_anim_list();
void reset_anim_list();
// Info panel page 4.
void draw_anim_stats();
