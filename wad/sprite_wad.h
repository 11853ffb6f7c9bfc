// The sprite WAD (SWD) beside the script, and the sprite table.
#pragma once

#include "platform/platform.h"

// Builds the sprite WAD of the script's sprite slots in the open build folder
// (one is opened and closed around it when none is open). Leaves script_path
// with the extension SWD. 1 done, 0 failed (message shown, old SWD kept).
int make_sprite_wad(char* script_path, char (*slots)[256], int slot_count);
