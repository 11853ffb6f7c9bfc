// Posing the objects from the current animation frame.
#pragma once

struct EDIT_ANIM;

// True when the current animation is one of the animation slots in use.
bool current_anim_valid();

// The current animation when it is used and holds frame data laid out for
// the object count, else null.
EDIT_ANIM* current_anim_frames();

// Nothing unless the current animation is used and has frame data for the
// object count. A current frame outside the frame count becomes 0. The root
// position goes to slot 0's offset, rotation triple i to slot i's rotation;
// then the view is redrawn.
void apply_anim_frame();
