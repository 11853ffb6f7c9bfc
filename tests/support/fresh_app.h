// Fresh program state: every room's state reset, the screens' layouts built
// again and the calls upward wired, as start-up wires them.
#pragma once

#include "anim_editor/anim_editor.h"
#include "app/app.h"
#include "screen/screen.h"
#include "support/fresh_wad.h"

inline void app_fresh_state() {
    wad_fresh_state();
    reset_main_layout();
    reset_anim_layout();
    install_hooks();
}
