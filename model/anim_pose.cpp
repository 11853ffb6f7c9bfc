/*
 * Poses the model from the current animation. It checks that the slot is in use and that its frame
 * array has exactly frame_count frames laid out for today's object count, then copies that frame's
 * root position into slot 0 and one rotation into each slot before asking for a redraw.
 */
#include "model/anim_pose.h"

#include "model/model_hooks.h"
#include "model/object_model.h"

bool current_anim_valid() { return current_anim >= 0 && current_anim < anim_count && current_anim < MAX_ANIMS; }

EDIT_ANIM* current_anim_frames() {
    if (!current_anim_valid()) return nullptr;
    EDIT_ANIM& anim = anim_table[current_anim];
    if (!anim.used || anim.frame_count <= 0 || anim.frames.empty()) return nullptr;
    // Frames laid out for another object count would pose the wrong slots.
    const sint32 n = object_count;
    if (n < 0 || n > MAX_OBJECTS ||
        uint64_t(anim.frames.size()) != uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(n)))
        return nullptr;
    return &anim;
}

void apply_anim_frame() {
    EDIT_ANIM* posed = current_anim_frames();
    if (!posed) return;
    EDIT_ANIM& anim = *posed;
    const sint32 n = object_count;
    // An out-of-range frame is reset rather than clamped, and the reset stays in current_frame.
    if (current_frame < 0 || current_frame >= anim.frame_count) current_frame = 0;
    ANIM_FRAME frame = anim_frame(anim, current_frame, n);
    if (n > 0) object_table[0].offset = frame.root();
    for (int i = 0; i < n; i++) object_table[i].rotation = frame.rotation(i);
    if (model_hooks.redraw) model_hooks.redraw();
}
