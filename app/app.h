// The wiring: the start-up order, the main loop's dispatch, the key and state
// tables, the menus and command panel rows, and the pointers through which
// the lower rooms reach the higher ones, filled here at start-up.
#pragma once

// Fills every pointer a lower room calls a higher one through. Start-up calls
// it first; so does every fresh state that stands in for the program.
void install_hooks();
