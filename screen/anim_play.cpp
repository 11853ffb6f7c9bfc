// Single stepping, the floor-scroll preview, the pacing and the three
// players. The players hold the editor thread until they end and poll the
// event source themselves, one event per frame.
#include <algorithm>

#include "model/anim_commands.h"
#include "screen/anim_list.h"
#include "model/anim_pose.h"
#include "screen/object_list.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "winsys/winsys.h"

namespace {
void run(void (*hook)()) {
    if (hook) hook();
}

bool following_links() { return anim_screen_hooks.follow_on && anim_screen_hooks.follow_on(); }

sint32 current_frame_count() { return current_anim_valid() ? anim_table[current_anim].frame_count : 0; }

bool current_has_frames() { return anim_count > 0 && current_anim_valid() && current_frame_count() >= 1; }

// The current frame changed with the ruler's cursor taken off and put back.
void set_current_frame(sint32 frame) {
    current_frame = frame;
    run(anim_screen_hooks.place_cursor);
}

double velocity_at_frame(double start, double end) {
    if (!current_anim_valid()) return 0.0;
    const sint32 frames = anim_table[current_anim].frame_count;
    double v = start;
    if (frames > 1) v = start + (end - start) * double(current_frame) / double(frames - 1);
    return v * scale_factor;
}

void frame_shown() {
    if (anim_playback.frame_shown) anim_playback.frame_shown();
}

// One played frame: its pose, shown.
void show_played_frame(int direction) {
    floor_step(direction);
    apply_anim_frame();
    frame_shown();
}

// The buttons the player's one event of this frame reports.
int event_buttons() {
    EVENT* e = get_event();
    if (!e || e->event_class == EVENT_KEY) return 0;
    return mouse_buttons & EVENT_BUTTONS;
}

enum PLAYER_STEP { PLAYER_GO_ON, PLAYER_STOP };

// While a looping player runs, its "Click Right Mouse To STOP" stays on show.
struct StopRequestShown {
    StopRequestShown() {
        show_status("Click Right Mouse To STOP");
        anim_playback.player_asks_stop = 1;
    }
    ~StopRequestShown() { anim_playback.player_asks_stop = 0; }
};

// Pacing, the frame's event, and the right button's stop or the left
// button's jiggle (where the pass has it).
PLAYER_STEP player_frame(sint32 frame, bool jiggle) {
    set_current_frame(frame);
    pace_player();
    const int buttons = event_buttons();
    if (buttons & EVENT_RIGHT) {
        anim_playback.player_asks_stop = 0;
        show_status("Ready...");
        return PLAYER_STOP;
    }
    if (jiggle && (buttons & EVENT_LEFT)) random_pose();
    return PLAYER_GO_ON;
}

void redraw_after_play() {
    if (anim_editor_active) run(anim_screen_hooks.draw_links);
    draw_anim_list();
}

// On the animation editor screen with the follow toggle on: plays on through
// links and end jumps until a key or the right button, then puts the
// animation and frame back.
void play_following_links() {
    const sint32 saved_anim = current_anim, saved_frame = current_frame;
    playing_flag = 1;
    do {
        read_mouse();
        flush_key_queue();
    } while (mouse_buttons & EVENT_BUTTONS);
    for (;;) {
        run(anim_screen_hooks.poll_velocities);
        pace_player();
        EVENT* e = get_event();
        const bool key = e && e->event_class == EVENT_KEY;
        if (e && !key && (mouse_buttons & EVENT_RIGHT)) break;
        current_frame++;
        floor_step(+1);
        run(anim_screen_hooks.follow_links);
        apply_anim_frame();
        frame_shown();
        if (key) break;
    }
    current_anim = saved_anim;
    current_frame = saved_frame;
    playing_flag = 0;
    if (jump_flag) run(anim_screen_hooks.flip_follow);
    redraw_after_play();
}
}  // namespace

double forward_velocity_at_frame() {
    if (!current_anim_valid()) return 0.0;
    const ANIM_COMMANDS& c = anim_commands[current_anim];
    return velocity_at_frame(c.forward_start, c.forward_end);
}

double lateral_velocity_at_frame() {
    if (!current_anim_valid()) return 0.0;
    const ANIM_COMMANDS& c = anim_commands[current_anim];
    return velocity_at_frame(c.lateral_start, c.lateral_end);
}

void floor_step(int direction) {
    const double forward = forward_velocity_at_frame() * direction;
    const double lateral = lateral_velocity_at_frame() * direction;
    switch (preview_direction) {
    case PREVIEW_FORWARD: floor_scroll_z += forward, floor_scroll_x += lateral; break;
    case PREVIEW_RIGHT: floor_scroll_x += forward, floor_scroll_z -= lateral; break;
    case PREVIEW_BACK: floor_scroll_z -= forward, floor_scroll_x -= lateral; break;
    case PREVIEW_LEFT: floor_scroll_x -= forward, floor_scroll_z += lateral; break;
    default: break;
    }
}

// wait_frame returns at the next tick of the frame clock, having taken its
// report: each call is one further non-zero report.
void pace_player() {
    for (int ticks = frames_elapsed(); ticks < PLAYER_TICKS; ticks++) wait_frame();
}

// --- Stepping -------------------------------------------------------------------

// A followed link redraws the link panel on the way, cursor and all: the
// cursor is placed once the frame is settled.
void next_anim_frame() {
    current_frame++;
    floor_step(+1);
    run(anim_screen_hooks.follow_links);
    if (current_frame >= current_frame_count()) current_frame = 0;
    apply_anim_frame();
    run(anim_screen_hooks.place_cursor);
    flush_key_queue();
}

void prev_anim_frame() {
    current_frame--;
    if (current_frame < 0) current_frame = std::max<sint32>(current_frame_count() - 1, 0);
    floor_step(-1);
    run(anim_screen_hooks.follow_links);
    apply_anim_frame();
    run(anim_screen_hooks.place_cursor);
    flush_key_queue();
}

void first_anim_frame() {
    if (!current_has_frames()) return;
    set_current_frame(0);
    apply_anim_frame();
}

void last_anim_frame() {
    if (!current_has_frames()) return;
    set_current_frame(current_frame_count() - 1);
    apply_anim_frame();
}

// --- Players ---------------------------------------------------------------------

void play_anim() {
    if (anim_editor_active && following_links()) {
        play_following_links();
        return;
    }
    if (!current_has_frames()) return;
    const sint32 frames = current_frame_count();
    for (sint32 f = 0; f < frames; f++) {
        set_current_frame(f);
        pace_player();
        show_played_frame(+1);
        run(anim_screen_hooks.poll_velocities);
    }
    set_current_frame(frames - 1);
    flush_key_queue();
    redraw_after_play();
}

void play_anim_loop() {
    if (!current_has_frames()) return;
    StopRequestShown asking;
    for (;;) {
        const sint32 frames = current_frame_count();
        for (sint32 f = 0; f < frames; f++) {
            if (player_frame(f, true) == PLAYER_STOP) return;
            show_played_frame(+1);
            run(anim_screen_hooks.poll_velocities);
        }
    }
}

void play_anim_pingpong() {
    if (!current_has_frames()) return;
    StopRequestShown asking;
    for (;;) {
        const sint32 frames = current_frame_count();
        for (sint32 f = 0; f < frames; f++) {
            if (player_frame(f, false) == PLAYER_STOP) return;
            show_played_frame(+1);
            run(anim_screen_hooks.poll_velocities);
        }
        for (sint32 f = frames - 2; f >= 1; f--) {
            if (player_frame(f, true) == PLAYER_STOP) return;
            show_played_frame(-1);
        }
    }
}

int first_anim_frame(void*) { first_anim_frame(); return 0; }
int last_anim_frame(void*) { last_anim_frame(); return 0; }
int play_anim(void*) { play_anim(); return 0; }
int play_anim_loop(void*) { play_anim_loop(); return 0; }
int play_anim_pingpong(void*) { play_anim_pingpong(); return 0; }

int preview_dir_forward(void*) { preview_direction = PREVIEW_FORWARD; return 0; }
int preview_dir_right(void*) { preview_direction = PREVIEW_RIGHT; return 0; }
int preview_dir_back(void*) { preview_direction = PREVIEW_BACK; return 0; }
int preview_dir_left(void*) { preview_direction = PREVIEW_LEFT; return 0; }
