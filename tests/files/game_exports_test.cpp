// The loose game files: PPA, PPB, PPM, the interpolation file and the
// animation text, built in memory and compared byte for byte.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/anim_commands.h"
#include "files/pdm_fixture.h"
#include "mesh_tools/bounds_display.h"

namespace {

// count used, shown objects of one triangle each, 1 unit apart; a chain.
void make_objects(int count) {
    // Object i is a triangle at the origin, offset by (i, 0.5 i, -i), with parent i - 1, so slot 0
    // gets -1. Every object but the last has the single child i + 1. The last still has
    // children[0] set, but its child_count of 0 leaves it unread.
    for (int i = 0; i < count; i++) {
        EDIT_OBJECT& o = object_table[i];
        o.used = o.shown = 1;
        o.kind = KIND_LIGHT_SOURCED;
        set_vertex_count(o, 3);
        set_face_count(o, 1);
        o.vertices[0] = EDIT_VERTEX{0, 0, 0, 0, 0, 0};
        o.vertices[1] = EDIT_VERTEX{1, 0, 0, 0, 0, 0};
        o.vertices[2] = EDIT_VERTEX{0, 1, 0, 0, 0, 0};
        o.faces[0].flags = 3;
        o.faces[0].vertex[0] = 0;
        o.faces[0].vertex[1] = 1;
        o.faces[0].vertex[2] = 2;
        o.offset = EDIT_VECTOR{double(i), 0.5 * i, -1.0 * i};
        o.parent = i - 1;
        o.child_count = i + 1 < count ? 1 : 0;
        o.children[0] = i + 1;
        std::snprintf(o.name, OBJECT_NAME_SIZE, "node%d", i);
    }
    // The count is set after the loop, so it covers every slot filled.
    object_count = count;
}

// An animation of frames frames for the object count; every triple t
// (root first) of frame f is (f + t, -t, 0.25 f).
void make_anim(int slot, int frames, const char* name = "anim") {
    EDIT_ANIM& a = anim_table[slot];
    a.used = 1;
    a.frame_count = frames;
    std::snprintf(a.name, ANIM_NAME_SIZE, "%s", name);
    // In these tests triple 0 of a frame is the root and triple 1 + k belongs to object k (see the
    // reads at f * 4 and f * 4 + 1 + s with three objects), so three objects give four triples per
    // frame.
    const sint64 triples = anim_frame_triples(object_count);
    a.frames.assign(size_t(frames * triples), EDIT_VECTOR{0, 0, 0});
    for (int f = 0; f < frames; f++)
        for (sint64 t = 0; t < triples; t++)
            a.frames[size_t(f * triples + t)] = EDIT_VECTOR{0.01 * (f + t), -0.02 * t, 0.25 * f};
    // anim_count only grows, so filling a lower slot later does not shrink it.
    if (anim_count <= slot) anim_count = slot + 1;
}

// Two bytes read low byte first: {0x34, 0x12} gives 0x1234.
uint16 word16(const std::vector<uint8>& b, size_t at) { return uint16(b[at] | b[at + 1] << 8); }
// Four bytes read low byte first, then cast to signed so negative words come back negative.
sint32 word32(const std::vector<uint8>& b, size_t at) {
    return sint32(uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24);
}

using GameExports = PdmTest;

// With slot 0 hidden no header is written, only slot 1's packed rotation, taken from triple 2 of
// frame 0. The four bytes are that word's bytes, lowest first.
TEST_F(GameExports, RotationWordLowByteFirst) {
    make_objects(2);
    object_table[0].shown = 0;  // no header
    make_anim(0, 1);
    anim_table[0].frames[2] = EDIT_VECTOR{1.0, -1.0, 0.0};  // slot 1's rotation
    std::vector<uint8> b;
    ASSERT_EQ(build_anim_prog(b), 1);
    EXPECT_EQ(b, (std::vector<uint8>{0x00, 0x74, 0x2D, 0x0A}));
    EXPECT_EQ(packed_rotation_word(EDIT_VECTOR{1.0, -1.0, 0.0}), 0x0A2D7400u);
}

TEST_F(GameExports, PpaFramesAndHeader) {
    make_objects(3);
    scale_factor = 2.0;
    make_anim(0, 2);
    make_anim(1, 3);
    anim_table[1].used = 0;  // unused: left out
    make_anim(2, 1);
    anim_table[2].frames.clear();  // no frame data: left out
    anim_table[2].frame_count = 0;
    std::vector<uint8> b;
    ASSERT_EQ(build_anim_prog(b), 1);
    // Two frames of the one animation kept, each 20 header bytes plus 4 per object: 2 × (20 + 12)
    // = 64.
    ASSERT_EQ(b.size(), 2u * (20 + 3 * 4));
    for (int f = 0; f < 2; f++) {
        const size_t at = size_t(f) * 32;
        // Posing the model at animation 0, frame f and measuring it gives the bounds the builder
        // should have written. The header's first 12 bytes hold a min and a max word for each
        // axis.
        current_anim = 0;
        current_frame = f;
        measure_object_bounds();
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(sint16(word16(b, at + 4 * k)), sint16(bounds_display.bound_min[k])) << f;
            EXPECT_EQ(sint16(word16(b, at + 4 * k + 2)), sint16(bounds_display.bound_max[k])) << f;
        }
        const EDIT_VECTOR root = anim_table[0].frames[size_t(f) * 4];
        // The root position is scaled by scale_factor 2, rounded, and stored at bytes 12, 14 and
        // 16. The word at 18 is expected to be 3 here.
        EXPECT_EQ(sint16(word16(b, at + 12)), sint16(round_to_int(root.x * 2.0)));
        EXPECT_EQ(sint16(word16(b, at + 14)), sint16(round_to_int(root.y * 2.0)));
        EXPECT_EQ(sint16(word16(b, at + 16)), sint16(round_to_int(root.z * 2.0)));
        EXPECT_EQ(word16(b, at + 18), 3);
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(uint32(word32(b, at + 20 + 4 * s)),
                      packed_rotation_word(anim_table[0].frames[size_t(f) * 4 + 1 + s]));
    }
}

TEST_F(GameExports, PpaEdgeCases) {
    std::vector<uint8> b;
    // No used animation: nothing built (and the command asks nothing).
    make_objects(2);
    // With no used animation nothing is built and the buffer stays empty.
    EXPECT_EQ(build_anim_prog(b), 0);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(save_anim_prog(nullptr), 0);
    // Slot 0 hidden: only the packed rotations of the shown slots.
    make_anim(0, 2);
    object_table[0].shown = 0;
    ASSERT_EQ(build_anim_prog(b), 1);
    // Two frames of 4 bytes each: only slot 1's rotation remains per frame.
    EXPECT_EQ(b.size(), 2u * 4u);
    // A root position past 16 bits wraps.
    object_table[0].shown = 1;
    scale_factor = 1.0;
    anim_table[0].frames[0].x = 40000.0;
    ASSERT_EQ(build_anim_prog(b), 1);
    // 40000 does not fit in 16 signed bits, so it reads back as 40000 - 65536 = -25536.
    EXPECT_EQ(sint16(word16(b, 12)), sint16(40000 - 65536));
}

TEST_F(GameExports, PpaRedrawsOnceAndSetsTheIndicesBack) {
    make_objects(3);
    make_anim(0, 5);
    make_anim(1, 4);
    current_anim = 1;
    current_frame = 2;
    const sint32 redraws = view3d.redraws;
    std::vector<uint8> b;
    ASSERT_EQ(build_anim_prog(b), 1);
    // Nine frames are written across the two animations, yet the view is redrawn once in total.
    EXPECT_EQ(view3d.redraws - redraws, 1);
    // The builder puts the current animation and frame back to what they were before it ran.
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 2);
    EXPECT_EQ(redraw_switch, 1);
    // The model shows the last pose written (animation 1, frame 3).
    EXPECT_DOUBLE_EQ(object_table[2].rotation.x, anim_table[1].frames[size_t(3 * 4 + 3)].x);
}

TEST_F(GameExports, PpbFlagsAndOffsets) {
    // Slot 0 has the children 1 and 3, slot 1 the child 2.
    make_objects(4);
    scale_factor = 3.0;
    object_table[0].child_count = 2;
    object_table[0].children[0] = 1;
    object_table[0].children[1] = 3;
    object_table[1].child_count = 1;
    object_table[1].children[0] = 2;
    object_table[2].child_count = 0;
    object_table[3].parent = 0;
    std::vector<uint8> b;
    // One 16-byte record per slot after slot 0: a flag word followed by the offset scaled and
    // rounded.
    build_bones_prog(b);
    ASSERT_EQ(b.size(), 3u * 16u);
    // Expected flag words for slots 1, 2 and 3 in that order.
    const sint32 flags[3] = {2, 0, 1};
    for (int i = 1; i < 4; i++) {
        const size_t at = size_t(i - 1) * 16;
        EXPECT_EQ(word32(b, at), flags[i - 1]) << i;
        // Scale 3: slot 2's offset (2, 1, -2) is written as (6, 3, -6).
        EXPECT_EQ(word32(b, at + 4), round_to_int(object_table[i].offset.x * 3.0));
        EXPECT_EQ(word32(b, at + 8), round_to_int(object_table[i].offset.y * 3.0));
        EXPECT_EQ(word32(b, at + 12), round_to_int(object_table[i].offset.z * 3.0));
    }
}

TEST_F(GameExports, PpbDeepChainAndOtherOrders) {
    std::vector<uint8> b;
    make_objects(60);  // a chain 60 deep
    build_bones_prog(b);
    ASSERT_EQ(b.size(), 59u * 16u);
    for (int i = 0; i < 59; i++) EXPECT_EQ(word32(b, size_t(i) * 16), 0) << i;
    // An ordered chain leaves nothing in the log.
    EXPECT_TRUE(read_bytes(path("kinetor.log")).empty());

    // Every slot claims two children: the stack grows to 59 entries, no overrun.
    for (int i = 0; i < 60; i++) {
        object_table[i].child_count = 2;
        // The indices wrap, so slot 58 claims 59 and 0, and slot 59 claims 0 and 1.
        object_table[i].children[0] = (i + 1) % 60;
        object_table[i].children[1] = (i + 2) % 60;
    }
    build_bones_prog(b);
    for (int i = 0; i < 59; i++) EXPECT_EQ(word32(b, size_t(i) * 16), 2) << i;

    // Slot 0's children listed 2 before 1: not the depth-first order.
    files_fresh_state();
    make_objects(3);
    object_table[0].child_count = 2;
    object_table[0].children[0] = 2;
    object_table[0].children[1] = 1;
    object_table[1].child_count = 0;
    object_table[2].parent = 0;
    build_bones_prog(b);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(word32(b, 0), 2);
    EXPECT_EQ(word32(b, 16), 1);
    std::vector<uint8> log = read_bytes(path("kinetor.log"));
    // The log has to name slot 1 as out of depth-first order.
    EXPECT_NE(std::string(log.begin(), log.end()).find("slot 1 is out of depth-first order"), std::string::npos);
}

TEST_F(GameExports, MeshFileNames) {
    char name[24];
    // A long name is cut to six characters and followed by a two-digit number ("charac" + "07"). A
    // short name is kept whole ("ab59").
    mesh_file_name(name, sizeof name, "character", 7);
    EXPECT_STREQ(name, "charac07");
    mesh_file_name(name, sizeof name, "ab", 59);
    EXPECT_STREQ(name, "ab59");
}

TEST_F(GameExports, InterpolationBytes) {
    for (int a = 0; a < 3; a++) make_anim(a, 1);
    anim_table[0].interp_step = 0;
    anim_table[1].interp_step = 2;
    anim_table[2].interp_step = 4;
    uint8 b[INTERP_FILE_SIZE];
    // One byte per animation slot holds its interp_step, and every later byte up to
    // INTERP_FILE_SIZE is zero.
    build_interpolation(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 4);
    for (int i = 3; i < INTERP_FILE_SIZE; i++) ASSERT_EQ(b[i], 0) << i;
    // A byte of 7 stays 7: the WAD treats it like 4.
    b[1] = 7;
    // apply_interpolation copies the bytes back unchanged: 7 is not clamped, and the untouched
    // byte 2 keeps 4.
    apply_interpolation(b);
    EXPECT_EQ(anim_table[1].interp_step, 7);
    EXPECT_EQ(anim_table[2].interp_step, 4);
}

TEST_F(GameExports, AnimationText) {
    make_objects(1);
    make_anim(0, 1, "idle");
    make_anim(1, 1, "exactly16charsXY");
    make_anim(2, 1, "bad state");
    make_anim(3, 1, "a name of more than 16");
    std::snprintf(STATE_NAMES[5], STATE_NAME_SIZE, "Walk");
    // The builder must stop after 16 bytes on its own, since this name has no terminator inside
    // them.
    std::memcpy(STATE_NAMES[6], "SixteenCharState", 16);  // no terminator in its 16 bytes
    anim_commands[0].state = 5;
    anim_commands[1].state = 6;
    // A state outside the name table is written as "NO STATE" and its number, padded to 16.
    anim_commands[2].state = 200;
    anim_commands[3].state = 0;
    std::vector<uint8> b;
    // Each line is the index right-aligned in three columns (slot 0 shows blank), a space, the
    // animation name padded to 16, the state name padded to 16, then CR LF. A name over 16 is
    // written whole.
    build_anim_text(b);
    const std::string text(b.begin(), b.end());
    const std::string expected = std::string("    idle            Walk            \r\n") +
                                 "  1 exactly16charsXYSixteenCharState\r\n" +
                                 "  2 bad state       NO STATE 200    \r\n" +
                                 "  3 a name of more than 16" + std::string(STATE_NAMES[0]) +
                                 std::string(16 - std::strlen(STATE_NAMES[0]), ' ') + "\r\n";
    EXPECT_EQ(text, expected);
}

}  // namespace
