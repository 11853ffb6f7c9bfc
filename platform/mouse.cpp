// Pointer sample and buttons for the editor thread.
#include "platform/shell_internal.h"

void button_message(int bit, bool down) {
    bit &= 3;
    int bits = shell.button_bits.load(std::memory_order_relaxed);
    shell.button_bits.store(down ? bits | bit : bits & ~bit, std::memory_order_relaxed);
    if (down) shell.button_latch.fetch_or(bit, std::memory_order_relaxed);
}

void keep_button_press(int bits) { shell.button_latch.fetch_or(bits & 3, std::memory_order_relaxed); }

void read_mouse() {
    if (headless_on.load(std::memory_order_relaxed)) headless_poll();
    shell.mouse_x = lo16(shell.pointer_x.load(std::memory_order_relaxed));
    shell.mouse_y = lo16(shell.pointer_y.load(std::memory_order_relaxed));
    // Held bits first, then the latch: a press between the two is reported
    // now and not again at the next poll.
    sint32 held = shell.button_bits.load(std::memory_order_relaxed);
    sint32 latched = shell.button_latch.exchange(0, std::memory_order_relaxed);
    shell.mouse_buttons = sint16((held | latched) & 3);
}
