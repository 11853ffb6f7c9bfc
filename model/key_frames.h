// The key-frame rule: the game keeps only some frames of an animation and
// rebuilds the others by blending the matrices of the two key frames around
// them.
#pragma once

#include "platform/platform.h"

// Where frame f lies among the key frames of an animation of n frames and
// interpolation step s: between keys k1 and k2 at fraction o / d.
struct KEY_SPAN {
    sint32 k1, k2, o, d;
};
// 1 when frame f is rebuilt (span filled), 0 when it is a key frame. A step
// below 0 counts as 0; frames outside 1 to n - 2 are key frames.
int find_key_span(sint32 f, sint32 n, sint32 s, KEY_SPAN& span);

// 1 when the current frame of the current animation is a key frame, else 0.
sint32 is_key_frame();

// Frames of animation `anim` that the game rebuilds by interpolation:
// (frame count - 1) x step / (step + 1). 0 for a slot outside the table,
// without frames, or with a step below 0.
sint32 interpolated_frame_count(sint32 anim);

// One element of a blended matrix: m1 + (m2 - m1) x o / d in 64 bits, the
// quotient truncated toward zero.
sint32 blend_element(sint32 m1, sint32 m2, sint32 o, sint32 d);
