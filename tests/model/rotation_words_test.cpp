// Rotation words and bone flags: the bits the game reads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/rotation_words.h"

namespace {

const double kDeg = M_PI / 180.0;

struct RotationCase {
    const char* what;
    EDIT_VECTOR rotation;
    int count;
    uint16 word0, word1;
};

const RotationCase kRotations[] = {
    {"y 90 deg", {0, 90 * kDeg, 0}, 1, 0x83FF, 0},
    {"y 2 pi", {0, 2 * M_PI, 0}, 1, 0x8FFF, 0},
    {"y -pi/2", {0, -M_PI / 2, 0}, 1, 0x8C00, 0},
    {"y 1 deg", {0, 1 * kDeg, 0}, 1, 0x800B, 0},
    {"y 0.3 deg: every 10-bit angle 0", {0, 0.3 * kDeg, 0}, 1, 0xC000, 0},
    {"z -1 rad", {0, 0, -1.0}, 1, 0xCD74, 0},
    {"x 30 deg", {30 * kDeg, 0, 0}, 1, 0x4155, 0},
    {"x 30 and y 45 deg", {30 * kDeg, 45 * kDeg, 0}, 2, 0x0552, 0x0000},
    {"x, y and z: high half first", {-1.0, 0.5, 2.0}, 2, 0x35D1, 0x4545},
    {"zero rotation", {0, 0, 0}, 1, 0xC000, 0},
    {"z keeps its two low bits", {0, 0, 50 / 10430.0}, 1, 0xC003, 0},
};

TEST(RotationWords, Table) {
    for (const RotationCase& c : kRotations) {
        uint16 w[2] = {0x1234, 0x1234};
        int n = rotation_words(c.rotation, w);
        EXPECT_EQ(n, c.count) << c.what;
        EXPECT_EQ(w[0], c.word0) << c.what;
        if (c.count == 2) EXPECT_EQ(w[1], c.word1) << c.what;
        else EXPECT_EQ(w[1], 0x1234) << c.what << ": second word untouched";
    }
}

TEST(RotationWords, AnglesUseArithmeticShifts) {
    EXPECT_EQ(angle_units(-M_PI / 2), -16383);
    EXPECT_EQ(angle_a10(-16383), 768);
    EXPECT_EQ(angle_a12(-16383), 0xC00);
    EXPECT_EQ(angle_a10(-1), 0x3FF);
    EXPECT_EQ(angle_units(1e300), 2147483647);  // saturates, no undefined shift
    EXPECT_EQ(angle_units(NAN), 0);
    ROTATION_ANGLES a = rotation_angles({30 * kDeg, 45 * kDeg, -1.0});
    EXPECT_EQ(packed_rotation(a), uint32(85) << 20 | uint32(128) << 10 | uint32(angle_a10(-10430)));
    EXPECT_FALSE(is_single_axis(a));
    EXPECT_TRUE(is_single_axis(rotation_angles({0, 0, 0})));
}

// A model of count slots with the given parents (-1 for a root); children
// are listed in slot order unless order_children gives them.
std::vector<EDIT_OBJECT> tree(const std::vector<int>& parents) {
    std::vector<EDIT_OBJECT> slots(parents.size());
    for (size_t i = 0; i < parents.size(); i++) {
        slots[i].parent = parents[i];
        if (parents[i] >= 0) {
            EDIT_OBJECT& p = slots[size_t(parents[i])];
            p.children[p.child_count++] = int(i);
        }
    }
    return slots;
}

TEST(BoneFlags, ChildrenOneAndThreeOfSlotZero) {
    std::vector<EDIT_OBJECT> slots = tree({-1, 0, 1, 0});
    BONE_FLAGS b;
    derive_bone_flags(slots.data(), 4, b);
    EXPECT_EQ(b.flags[0], 0);
    EXPECT_EQ(b.flags[1], BONE_PUSH);
    EXPECT_EQ(b.flags[2], 0);
    EXPECT_EQ(b.flags[3], BONE_POP);
    for (int i = 0; i < 4; i++) EXPECT_FALSE(b.out_of_order[i]) << i;
}

TEST(BoneFlags, SixtyDeepChainFitsTheStack) {
    std::vector<int> parents(MAX_OBJECTS);
    for (int i = 0; i < MAX_OBJECTS; i++) parents[size_t(i)] = i - 1;
    std::vector<EDIT_OBJECT> slots = tree(parents);
    BONE_FLAGS b;
    derive_bone_flags(slots.data(), MAX_OBJECTS, b);
    for (int i = 1; i < MAX_OBJECTS; i++) {
        EXPECT_EQ(b.flags[i], 0) << i;
        EXPECT_FALSE(b.out_of_order[i]) << i;
    }
}

TEST(BoneFlags, SlotsOutOfDepthFirstOrderAreMarked) {
    // Slot 0's children listed as 2 then 1: the walk visits 2 before 1.
    std::vector<EDIT_OBJECT> slots = tree({-1, 0, 0});
    slots[0].children[0] = 2;
    slots[0].children[1] = 1;
    BONE_FLAGS b;
    derive_bone_flags(slots.data(), 3, b);
    EXPECT_TRUE(b.out_of_order[1]);
    EXPECT_TRUE(b.out_of_order[2]);

    // Two roots: slot 2 is reached by no walk from slot 0, and the empty
    // stack is not counted below zero.
    slots = tree({-1, 0, -1, 2});
    derive_bone_flags(slots.data(), 4, b);
    EXPECT_EQ(b.flags[1], 0);
    EXPECT_EQ(b.flags[2], BONE_POP);
    EXPECT_TRUE(b.out_of_order[2]);
    EXPECT_EQ(b.flags[3], 0);
    EXPECT_TRUE(b.out_of_order[3]);
    EXPECT_FALSE(b.out_of_order[1]);
}

TEST(BoneFlags, BadChildListsReadNothingOutside) {
    std::vector<EDIT_OBJECT> slots = tree({-1, 0, 1});
    slots[1].child_count = 9999;  // clamped
    slots[1].children[1] = 77;    // outside the count: ignored by the walk
    slots[2].children[0] = 0;     // a cycle back to the root
    slots[2].child_count = 1;
    BONE_FLAGS b;
    derive_bone_flags(slots.data(), 3, b);
    EXPECT_EQ(b.flags[2], BONE_PUSH);  // 60 children pushed, one counted
    derive_bone_flags(slots.data(), 0, b);
    derive_bone_flags(slots.data(), -4, b);
}

}  // namespace
