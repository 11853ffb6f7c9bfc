// The files' fresh state; the WAD builder's own state is reset by its fixtures.
#pragma once

#include "support/fresh_files.h"
#include "wad/wad.h"

inline void wad_fresh_state() { files_fresh_state(); }
