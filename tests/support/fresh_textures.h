// The common screen's fresh state plus the texture page, sheet, assignment,
// quantiser and paint.
#pragma once

#include "support/fresh_screen.h"
#include "textures/textures.h"

inline void textures_fresh_state() {
    screen_fresh_state();
    reset_texture_page();
    reset_texture_assign();
    reset_texture_sheet();
    reset_quantiser_state();
    reset_texture_paint();
    hook_textures_into_screen();
}
