// The interpolation preview and the key-frame rule: the game keeps only some
// frames of an animation and rebuilds the others by blending the matrices
// of the two key frames around them; the 3D view can show a frame that way.
#pragma once

#include "platform/platform.h"
#include "model/object_model.h"
#include "render3d/fixed_math.h"
#include "winsys/gadgets.h"

// One object's placement in a key frame.
struct POSE_ENTRY {
    EDIT_VECTOR offset;    // editor units, from the parent
    EDIT_VECTOR rotation;  // radians
};

struct INTERP_PREVIEW {
    POSE_ENTRY pose_1[MAX_OBJECTS];   // the earlier key frame
    POSE_ENTRY pose_2[MAX_OBJECTS];   // the later key frame
    MATRIX_STACK second_stack;        // pose 2's placements beside the renderer's stack
    sint32 blend_offset = 0;          // o: frames past the earlier key
    sint32 blend_span = 1;            // d: frames between the two keys
    // What the status line last said for the preview: it says it again only
    // when the animation, the frame or the kind of frame changes, so a
    // redraw does not hide other messages.
    sint32 shown_anim = -1, shown_frame = -1, shown_rebuilt = -1;
};
extern INTERP_PREVIEW interp_preview_state;
void reset_interp_preview();

// The toggle, interp_preview, lives in the view's state (screen/view3d.h).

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

// Draws the objects for the current frame in place of the plain tree walk:
// a key frame as the tree walk does, a rebuilt one blended from its keys.
void draw_interpolated();

// The toggle at the top of the object list: flips the preview, redraws,
// waits until no button is held.
int toggle_interp_preview(void* arg);
// Gives a toggle gadget the picture of the preview's state.
void dress_interp_toggle(GADGET& g);
