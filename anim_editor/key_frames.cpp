#include "anim_editor/interp_preview.h"

#include "editor/object_model.h"

sint32 interpolated_frame_count(sint32 anim) {
    if (anim < 0 || anim >= MAX_ANIMS) return 0;
    const EDIT_ANIM& a = anim_table[anim];
    // A step below 0 (only from a file) would divide by zero or count backwards.
    if (a.frame_count <= 1 || a.interp_step <= 0) return 0;
    return sint32((sint64(a.frame_count) - 1) * a.interp_step / (sint64(a.interp_step) + 1));
}
