// The interpolation preview: the 3D view can show a frame as the game
// rebuilds it from its key frames.
#pragma once

#include "platform/platform.h"
#include "model/key_frames.h"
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

// Draws the objects for the current frame in place of the plain tree walk:
// a key frame as the tree walk does, a rebuilt one blended from its keys.
void draw_interpolated();

// The toggle at the top of the object list: flips the preview, redraws,
// waits until no button is held.
int toggle_interp_preview(void* arg);
// Gives a toggle gadget the picture of the preview's state.
void dress_interp_toggle(GADGET& g);
