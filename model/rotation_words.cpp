// Rotation words and bone flags of the game's skeleton formats.
#include "model/rotation_words.h"

#include <algorithm>

#include "model/build_object.h"
#include "platform/numbers.h"

sint32 angle_units(double radians) {
    return round_to_int(radians * 10430.0);
}

ROTATION_ANGLES rotation_angles(const EDIT_VECTOR& rotation) {
    sint32 x = angle_units(rotation.x), y = angle_units(rotation.y), z = angle_units(rotation.z);
    return ROTATION_ANGLES{angle_a12(x), angle_a12(y), angle_a12(z),
                           angle_a10(x), angle_a10(y), angle_a10(z)};
}

bool is_single_axis(const ROTATION_ANGLES& a) {
    return (a.x10 != 0) + (a.y10 != 0) + (a.z10 != 0) < 2;
}

uint32 packed_rotation(const ROTATION_ANGLES& a) {
    return uint32(a.x10) << 20 | uint32(a.y10) << 10 | uint32(a.z10);
}

int rotation_words(const EDIT_VECTOR& rotation, uint16 words[2]) {
    ROTATION_ANGLES a = rotation_angles(rotation);
    if (is_single_axis(a)) {
        // All three 10-bit angles zero still takes the z word: its 12-bit
        // form may keep a small turn.
        if (a.x10 != 0) words[0] = uint16(0x4000 | a.x12);
        else if (a.y10 != 0) words[0] = uint16(0x8000 | a.y12);
        else words[0] = uint16(0xC000 | a.z12);
        return 1;
    }
    uint32 v = packed_rotation(a);
    words[0] = uint16(v >> 16);
    words[1] = uint16(v & 0xFFFF);
    return 2;
}

// The slots in the order a depth-first walk from slot 0 visits them, each
// node followed by its children in order. Bounded and cycle-safe: a node is
// visited once, children outside the count are ignored.
static int depth_first_order(const EDIT_OBJECT* slots, int count, int order[MAX_OBJECTS]) {
    bool seen[MAX_OBJECTS] = {};
    int stack[MAX_OBJECTS];
    int sp = 0, n = 0;
    if (count <= 0) return 0;
    stack[sp++] = 0;
    seen[0] = true;
    while (sp > 0 && n < count) {
        int node = stack[--sp];
        order[n++] = node;
        int children = std::clamp(int(slots[node].child_count), 0, int(MAX_OBJECTS));
        // Pushed last child first so the first child comes out next.
        for (int c = children - 1; c >= 0; c--) {
            int child = slots[node].children[c];
            if (child <= 0 || child >= count || seen[child] || sp >= MAX_OBJECTS) continue;
            seen[child] = true;
            stack[sp++] = child;
        }
    }
    return n;
}

void derive_bone_flags(const EDIT_OBJECT* slots, int count, BONE_FLAGS& out) {
    out = BONE_FLAGS{};
    count = std::clamp(count, 0, int(MAX_OBJECTS));
    int order[MAX_OBJECTS];
    int walked = depth_first_order(slots, count, order);
    sint32 stack[BONE_STACK_SIZE];
    int sp = 0;
    for (int i = 1; i < count; i++) {
        sint32 flags = 0;
        sint32 children = std::clamp(slots[i - 1].child_count, sint32(0), sint32(MAX_OBJECTS));
        if (children == 0) flags = BONE_POP;
        else if (sp < BONE_STACK_SIZE) stack[sp++] = children;
        else out.out_of_order[i] = true;
        // An empty stack means the slots left the walk: nothing to count down.
        if (sp > 0) {
            if (--stack[sp - 1] > 0) flags |= BONE_PUSH;
            else sp--;
        } else {
            out.out_of_order[i] = true;
        }
        out.flags[i] = flags;
        if (i >= walked || order[i] != i) out.out_of_order[i] = true;
    }
}
