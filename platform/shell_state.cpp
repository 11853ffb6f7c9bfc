/*
 * Holds the one shared shell state and the routine that puts it back to its start values. The
 * static shell_start object runs that routine while statics are set up, before main, so the state
 * already holds those values when the program starts. The key queue, flags and count are cleared
 * together under key_lock, so no holder of that lock sees them half reset.
 */
#include "platform/shell_internal.h"

#include <cstring>

SHELL_STATE shell;

void reset_shell_state() {
    for (auto& k : shell.key_state) k.store(0, std::memory_order_relaxed);
    std::memset(shell.device_state, 0, sizeof shell.device_state);
    {
        std::lock_guard<std::mutex> hold(shell.key_lock);
        std::memset(shell.key_queue, 0, sizeof shell.key_queue);
        std::memset(shell.key_flags, 0, sizeof shell.key_flags);
        shell.key_count = 0;
    }
    shell.button_bits.store(0, std::memory_order_relaxed);
    shell.button_latch.store(0, std::memory_order_relaxed);
    shell.pointer_x.store(0, std::memory_order_relaxed);
    shell.pointer_y.store(0, std::memory_order_relaxed);
    shell.mouse_x = shell.mouse_y = shell.mouse_buttons = 0;
    shell.lock_toggles = 0x80;
    shell.colour_counter.store(0, std::memory_order_relaxed);
    // One frame at 60 per second in nanoseconds: 1000000000 / 60 = 16666666.
    shell.ticks_per_frame = 1000000000 / 60;
    shell.frame_stamp = 0;
    shell.full_screen = 0;
    shell.saved_window_rect = RECT32{0, 0, 0, 0};
    std::memset(shell.remembered_folder, 0, sizeof shell.remembered_folder);
    shell.remembered_folder_set = false;
}

// The state a program starts with (toggles with insert on, a frame length).
static struct ShellStart {
    ShellStart() { reset_shell_state(); }
} shell_start;

void do_nothing() {}
