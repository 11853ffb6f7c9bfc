// The mesh tools' fresh state plus the animation editor's lists and panels.
#pragma once

#include "anim_editor/anim_editor.h"
#include "support/fresh_mesh_tools.h"

inline void anim_editor_fresh_state() {
    mesh_tools_fresh_state();
    reset_name_lists();
    reset_interp_preview();
    reset_anim_screen();
    reset_link_panel();
    hook_anim_editor_into_screen();
}
