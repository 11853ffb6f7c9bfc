// MOVE ORG X/Y/Z: shifting the root of every frame of every animation.
#include "anim_editor/anim_info.h"
#include "model/anim_pose.h"
#include "screen/screen.h"

namespace {

void offset_anims(double EDIT_VECTOR::*axis) {
    if (!ask_number()) return;
    const double by = entered_number;
    const sint32 count = anim_count < MAX_ANIMS ? anim_count : MAX_ANIMS;
    for (sint32 a = 0; a < count; a++) {
        EDIT_ANIM& anim = anim_table[a];
        // Only frames laid out for the objects there are have their root first.
        if (object_count < 0 || object_count > MAX_OBJECTS || anim.frame_count <= 0 ||
            uint64_t(anim.frames.size()) != uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count)))
            continue;
        for (sint32 f = 0; f < anim.frame_count; f++) anim_frame(anim, f, object_count).root().*axis += by;
    }
    apply_anim_frame();
}

}  // namespace

void offset_anims_x() { offset_anims(&EDIT_VECTOR::x); }
void offset_anims_y() { offset_anims(&EDIT_VECTOR::y); }
void offset_anims_z() { offset_anims(&EDIT_VECTOR::z); }
int offset_anims_x(void*) { offset_anims_x(); return 0; }
int offset_anims_y(void*) { offset_anims_y(); return 0; }
int offset_anims_z(void*) { offset_anims_z(); return 0; }
