// The animation list and playback: the list panel's animation page, single
// stepping, the three players, the floor-scroll preview, deleting
// animations with the repair of every reference to them, and the search for
// an animation nobody jumps to.
#pragma once

#include "platform/platform.h"
#include "model/anim_pose.h"

enum {
    PREVIEW_FORWARD = 0, PREVIEW_RIGHT = 1, PREVIEW_BACK = 2, PREVIEW_LEFT = 3,
    PLAYER_TICKS = 2,          // frame-clock ticks per played frame: 30 a second at most
    FLOOR_SCROLL_PERIOD = 2048 // twice the largest grid spacing: every grid repeats within it
};

struct ANIM_PLAYBACK {
    uint8 playing_flag = 0;        // set while the link-following player runs
    uint8 player_asks_stop = 0;    // set while a player's "Click Right Mouse To STOP" is shown
    double floor_scroll_x = 0.0;   // accumulated preview travel
    double floor_scroll_z = 0.0;
    uint32 preview_direction = PREVIEW_FORWARD;
    uint8 jump_flag = 0;           // following a link switched the animation
    // Called after each frame a player or a step posed (benchmarks count them).
    void (*frame_shown)() = nullptr;
};
extern ANIM_PLAYBACK anim_playback;
void reset_anim_playback();

inline uint8& playing_flag = anim_playback.playing_flag;
inline uint8& jump_flag = anim_playback.jump_flag;
inline double& floor_scroll_x = anim_playback.floor_scroll_x;
inline double& floor_scroll_z = anim_playback.floor_scroll_z;
inline uint32& preview_direction = anim_playback.preview_direction;

// The animation editor's panels, frame cursor, follow toggle and velocity
// keys, as the list, stepping and the players reach them (the animation
// editor fills them at start-up). Null: nothing there, the toggle off.
struct ANIM_SCREEN_HOOKS {
    void (*draw_panels)() = nullptr;      // ruler reset, link and information panels, command box
    void (*xor_cursor)() = nullptr;       // inverts the ruler column of the current frame
    void (*place_cursor)() = nullptr;     // the cursor moved to the current frame
    void (*draw_links)() = nullptr;       // the link panel
    void (*poll_velocities)() = nullptr;  // the velocity steppers while their keys are held
    void (*follow_links)() = nullptr;     // follows the selected link row or the end jump
    void (*flip_follow)() = nullptr;      // flips the follow toggle
    bool (*follow_on)() = nullptr;        // the follow toggle is on
};
extern ANIM_SCREEN_HOOKS anim_screen_hooks;

// The floor grid's offset for one scroll value: taken modulo the scroll
// period first, so travel of any size (or NaN, which gives 0) draws the same
// grid as a small one, then masked for the spacing.
sint32 floor_grid_offset(double scroll, sint32 spacing);

// --- The list ---------------------------------------------------------------
void anim_list_left_click();
void anim_list_right_click();
void draw_anim_list();
void reset_anim_list();
// Info panel page 4.
void draw_anim_stats();

// --- Stepping and playing -----------------------------------------------------
void next_anim_frame();
void prev_anim_frame();
void first_anim_frame();
void last_anim_frame();
void play_anim();
void play_anim_loop();
void play_anim_pingpong();
int first_anim_frame(void* arg);
int last_anim_frame(void* arg);
int play_anim(void* arg);
int play_anim_loop(void* arg);
int play_anim_pingpong(void* arg);

// Velocities of the current frame, linear from the animation's start to its
// end velocity, in output units (times the scale factor); 0 without one.
double forward_velocity_at_frame();
double lateral_velocity_at_frame();
// The floor scroll moved by the current frame's velocities: +1 forward, -1 back.
void floor_step(int direction);
// Waits until at least PLAYER_TICKS frame-clock ticks have passed since the
// previous wait.
void pace_player();

int preview_dir_forward(void* arg);
int preview_dir_right(void* arg);
int preview_dir_back(void* arg);
int preview_dir_left(void* arg);

// --- Deleting ------------------------------------------------------------------
void delete_anim();
void delete_all_anims();
void find_unused_anim();
int delete_anim(void* arg);
int delete_all_anims(void* arg);
int find_unused_anim(void* arg);
