// The velocity steppers of the information panel and the keys that run
// them. Velocities are kept in editor units and shown times the scale factor,
// so one shown unit is 1 / scale factor.
#include "anim_editor/anim_info.h"
#include "screen/screen.h"
#include "winsys/winsys.h"

namespace {
// These are indices into key_state.
enum { SC_MINUS = 0x0C, SC_NUMPAD_PLUS = 0x4E };

void step_velocity(double ANIM_COMMANDS::*velocity, bool start, int direction) {
    if (!anim_editor_active) return;
    ANIM_COMMANDS* r = current_anim_commands();
    if (!r) return;
    // With both buttons held, a typed shown value is turned back into editor units: typing 3 with
    // scale_factor 2 stores 1.5.
    if ((mouse_buttons & EVENT_BUTTONS) == EVENT_BUTTONS) {
        show_status(start ? " Enter Start Velocity..." : " Enter End Velocity...");
        // The record is looked up again after the entry box. A cancelled entry changes nothing.
        if (!ask_number() || !(r = current_anim_commands())) return;
        r->*velocity = entered_number / scale_factor;
    } else {
        // This is one shown unit: with scale_factor 2, each step adds 0.5 to the stored value,
        // which shows as 1.0 more.
        r->*velocity += direction / scale_factor;
    }
    draw_anim_info_panel();
}
}  // namespace

void forward_start_up() { step_velocity(&ANIM_COMMANDS::forward_start, true, +1); }
void forward_start_down() { step_velocity(&ANIM_COMMANDS::forward_start, true, -1); }
void forward_end_up() { step_velocity(&ANIM_COMMANDS::forward_end, false, +1); }
void forward_end_down() { step_velocity(&ANIM_COMMANDS::forward_end, false, -1); }
void lateral_start_up() { step_velocity(&ANIM_COMMANDS::lateral_start, true, +1); }
void lateral_start_down() { step_velocity(&ANIM_COMMANDS::lateral_start, true, -1); }
void lateral_end_up() { step_velocity(&ANIM_COMMANDS::lateral_end, false, +1); }
void lateral_end_down() { step_velocity(&ANIM_COMMANDS::lateral_end, false, -1); }

// Only the forward pair is stepped; the lateral velocities have no keys.
void raise_velocities() {
    forward_start_up();
    forward_end_up();
}

void lower_velocities() {
    forward_start_down();
    forward_end_down();
}

void poll_velocity_keys() {
    if (!anim_editor_active) return;
    // Each call while a key is down makes one step. Holding both keys raises and then lowers,
    // which leaves the values about where they were.
    if (key_state[SC_NUMPAD_PLUS]) raise_velocities();
    if (key_state[SC_MINUS]) lower_velocities();
}
