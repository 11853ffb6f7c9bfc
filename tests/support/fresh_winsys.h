// Fresh window-system state for tests and benchmarks: the headless backend
// started and every window-system state reset. No test framework needed.
#pragma once

#include "winsys/winsys.h"

inline void winsys_fresh_state() {
    headless_start();
    reset_screen_state();
    reset_event_state();
    reset_menu_state();
    reset_gadget_state();
    reset_requester_state();
    reset_files_state();
    reset_file_selector_state();
    reset_memory_state();
}
