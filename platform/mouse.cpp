// Pointer sample for the editor thread.
#include "platform/shell_internal.h"

void read_mouse() {
    if (headless_on.load(std::memory_order_relaxed)) headless_poll();
    shell.mouse_x = lo16(shell.pointer_x.load(std::memory_order_relaxed));
    shell.mouse_y = lo16(shell.pointer_y.load(std::memory_order_relaxed));
    shell.mouse_buttons = sint16(shell.button_bits.load(std::memory_order_relaxed));
}
