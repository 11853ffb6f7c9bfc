// The small pictures of the main screen's image buttons.
#pragma once

#include "winsys/gadgets.h"

struct GADGET_IMAGES {
    IMAGE page_up, page_down;              // 8 by 6
    IMAGE list_swap;                       // 6 by 8
    IMAGE step_up, step_down;              // 6 by 8 (field of view, camera step)
    IMAGE fit_view;                        // 18 by 17
    IMAGE all_on, all_off;                 // 16 by 10, 17 by 10
    IMAGE interp_off, interp_on;           // 10 by 10
    IMAGE first_frame, ping_pong, play, loop, last_frame;  // 18 by 17
    IMAGE double_sided, windowed;          // 56 by 14
    IMAGE double_sided_on, windowed_on;    // 56 by 14, pressed in
    IMAGE follow_off, follow_on;           // 18 by 17, the link-following toggle
};
// Built once from their drawings (on first use).
const GADGET_IMAGES& gadget_images();
