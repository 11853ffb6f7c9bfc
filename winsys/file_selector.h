// The program's own file selector, shown by the shell's open_file_dialog.
#pragma once

#include "platform/platform.h"

// Registers file_selector with the shell (the editor calls it at start-up).
void register_file_selector();
// title, path (PATH_CAPACITY bytes, in and out) -> 1 chosen, 0 cancelled.
int file_selector(const char* title, char* path);
