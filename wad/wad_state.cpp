// Build-wide values of the WAD builder.
#include "wad/wad_build.h"

WAD_STATE wad_state;

void reset_wad_state() {
    wad_state = WAD_STATE();
}
