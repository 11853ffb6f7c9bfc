// The game's rotation words and bone flags, shared by the WAD and the loose
// game exports so both files agree on every bit.
#pragma once

#include "platform/platform.h"
#include "model/object_model.h"

// An angle in radians as 16-bit units (a full turn is 65536).
sint32 angle_units(double radians);
// The 12- and 10-bit forms of a 16-bit angle (arithmetic shifts, so a
// negative angle wraps into the top of the range).
inline sint32 angle_a12(sint32 units) { return asr(units, 4) & 0xFFF; }
inline sint32 angle_a10(sint32 units) { return asr(units, 6) & 0x3FF; }

struct ROTATION_ANGLES {
    sint32 x12, y12, z12;
    sint32 x10, y10, z10;
};
ROTATION_ANGLES rotation_angles(const EDIT_VECTOR& rotation);

// Fewer than two of the 10-bit angles are non-zero.
bool is_single_axis(const ROTATION_ANGLES& a);
// x10 << 20 | y10 << 10 | z10.
uint32 packed_rotation(const ROTATION_ANGLES& a);

// The WAD's words for one node's rotation: one word (0x4000 | x12,
// 0x8000 | y12 or 0xC000 | z12) for a single-axis node, else the packed
// rotation as two words, high half first. Returns how many (1 or 2).
int rotation_words(const EDIT_VECTOR& rotation, uint16 words[2]);

enum {
    BONE_POP = 1,   // restore the parent's matrix before this node
    BONE_PUSH = 2,  // keep the matrix for a later sibling
    BONE_STACK_SIZE = 60
};

// Flags of slots 1 to count - 1 (flags[0] is 0), from the child counts of
// the slots before them. The rule expects slot order to be a depth-first
// walk from slot 0 with each node followed by its children in order;
// out_of_order marks the slots where that walk would have visited another
// node (their flags follow the rule all the same; nothing is read outside).
struct BONE_FLAGS {
    sint32 flags[MAX_OBJECTS];
    bool out_of_order[MAX_OBJECTS];
};
void derive_bone_flags(const EDIT_OBJECT* slots, int count, BONE_FLAGS& out);
