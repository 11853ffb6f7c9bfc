// Build-wide values of the WAD builder.
#include "wad/wad_build.h"

#include <unistd.h>

WAD_STATE wad_state;

void reset_wad_state() {
    if (wad_state.build_lock >= 0) close(wad_state.build_lock);
    wad_state = WAD_STATE();
}
