// The model's fresh state plus the common screen's.
#pragma once

#include "screen/screen.h"
#include "support/fresh_model.h"

inline void screen_fresh_state() {
    model_fresh_state();
    reset_editor_shell();
    reset_palette_state();
    reset_status_line();
    reset_view3d();
    reset_info_panel();
    reset_object_list();
    reset_anim_playback();
    reset_face_picking();
    hook_screen_into_model();
}
