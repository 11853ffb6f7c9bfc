#include "anim_editor/interp_preview.h"

INTERP_PREVIEW interp_preview_state;

void reset_interp_preview() { interp_preview_state = INTERP_PREVIEW{}; }
