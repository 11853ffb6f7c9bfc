#include "model/key_frames.h"

#include <algorithm>

#include "model/anim_pose.h"
#include "model/object_model.h"

int find_key_span(sint32 f, sint32 n, sint32 s, KEY_SPAN& span) {
    // A step below 0 (only from a file) would make the spacing 0 or less.
    const sint32 p = std::max<sint32>(s, 0) + 1;
    const sint32 last = n - 1;
    if (f <= 0 || f >= last) return 0;
    const sint32 o = f % p;
    if (o == 0) return 0;
    const sint32 k1 = p * (f / p);
    span.k1 = k1;
    span.o = o;
    if (sint64(k1) + p > last) {
        span.k2 = last;
        span.d = last - k1;
    } else {
        span.k2 = k1 + p;
        span.d = p;
    }
    return 1;
}

sint32 is_key_frame() {
    if (!current_anim_valid()) return 1;
    KEY_SPAN span;
    const EDIT_ANIM& a = anim_table[current_anim];
    return find_key_span(current_frame, a.frame_count, a.interp_step, span) ? 0 : 1;
}

sint32 interpolated_frame_count(sint32 anim) {
    if (anim < 0 || anim >= MAX_ANIMS) return 0;
    const EDIT_ANIM& a = anim_table[anim];
    // A step below 0 (only from a file) would divide by zero or count backwards.
    if (a.frame_count <= 1 || a.interp_step <= 0) return 0;
    return sint32((sint64(a.frame_count) - 1) * a.interp_step / (sint64(a.interp_step) + 1));
}

sint32 blend_element(sint32 m1, sint32 m2, sint32 o, sint32 d) {
    if (d == 0) return m1;
    // C++ division truncates toward zero, as the game's does.
    return sint32(sint64(m1) + (sint64(m2) - m1) * o / d);
}
