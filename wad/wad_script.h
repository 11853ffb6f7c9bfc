// WAD scripts and the WAD build they drive.
#pragma once

#include "platform/platform.h"

// Builds the WAD from a script: 1 built, 0 not.
int make_wad();
