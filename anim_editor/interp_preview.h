// The interpolation preview: the 3D view draws the frames the game would
// interpolate when the preview is on.
#pragma once

#include "platform/platform.h"

struct INTERP_PREVIEW {
    uint8 interp_preview = 0;  // the preview toggle
};
extern INTERP_PREVIEW interp_preview_state;
void reset_interp_preview();

inline uint8& interp_preview = interp_preview_state.interp_preview;

// Draws the objects for the current frame in place of the plain tree walk.
void draw_interpolated();

// Frames of animation `anim` that the game rebuilds by interpolation:
// (frame count - 1) x step / (step + 1). 0 for a slot outside the table,
// without frames, or with a step below 0.
sint32 interpolated_frame_count(sint32 anim);
