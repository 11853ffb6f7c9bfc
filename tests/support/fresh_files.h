// The animation editor's fresh state plus the project set and the readers'
// and exports' state.
#pragma once

#include "files/files.h"
#include "support/fresh_anim_editor.h"

inline void files_fresh_state() {
    anim_editor_fresh_state();
    reset_project_set_state();
    reset_text_scanner();
    reset_node_frames();
    reset_point_exports();
}
